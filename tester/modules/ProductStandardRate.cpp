/*
 * Fetches the operator's products with their standard rates. The request is the
 * "getProductStandardRate" command with an empty body. ReadReply turns the XML reply into a
 * ProductStandardRateReply, and ApplyReply copies that reply's list into the module, where Reset
 * empties it again.
 */
#include "modules/ProductStandardRate.h"

#include "app/AppConfig.h"
#include "modules/ServerApi.h"
#include "modules/SpeedTestData.h"

void CProductStandardRate::Reset() {
    IModule::Reset();
    products_.clear();
}

std::wstring CProductStandardRate::GetRequestUrl() {
    return tester::CommandUrl(GetTestSpeedServletUrl(), L"getProductStandardRate");
}

std::unique_ptr<ModuleReply> CProductStandardRate::ReadReply(const char* text) const {
    auto reply = std::make_unique<ProductStandardRateReply>();
    pugi::xml_document doc;
    pugi::xml_node root = ReadReplyBase(text, doc, *reply);
    // On a parse failure or a non-OK code, the reply keeps what ReadReplyBase set and has an empty
    // product list.
    if (!root || reply->code != RESULT_OK) {
        return reply;
    }
    // Text and comment children are skipped, so they never count toward the kMaxProducts cap;
    // elements past the cap are dropped.
    for (pugi::xml_node item : root.child("productList").children()) {
        if (item.type() != pugi::node_element) {
            continue;
        }
        if (reply->products.size() == tester::kMaxProducts) {
            break;
        }
        reply->products.emplace_back(tester::ReadAttribute(item, "desc"),
                                     tester::ReadAttribute(item, "name"));
    }
    return reply;
}

void CProductStandardRate::ApplyReply(const ModuleReply& reply) {
    IModule::ApplyReply(reply);
    // A reply of another type only updates the base state, and products_ keeps its previous list.
    if (const auto* own = dynamic_cast<const ProductStandardRateReply*>(&reply)) {
        products_ = own->products;
    }
}
