/*
 * Holds the table of module kinds and the shared reply path: ReadReply decodes a reply into a new
 * object without touching the module, ApplyReply copies it in after a reset, and ParseReply does
 * both on one thread.
 */
#include "modules/Module.h"

#include <stdexcept>

#include "modules/ServerApi.h"

ModuleKind KindOfModule(int id) {
    switch (id) {
        // Ids 3, 4 and 20, and any id out of range, fall to None.
        case 1:
        case 2:
        case 5:
        case 6:
        case 7:
        case 9:
        case 10:
        case 11:
        case 12:
        case 13:
            return ModuleKind::Request;
        case 8:
        case 14:
        case 15:
        case 16:
        case 18:
        case 19:
            return ModuleKind::Thread;
        case 17:
            return ModuleKind::State;
        default:
            return ModuleKind::None;
    }
}

void IModule::Reset() {
    result_.clear();
    resultDesc_.clear();
    resultCode_ = RESULT_NONE;
}

pugi::xml_node IModule::ReadReplyBase(const char* text, pugi::xml_document& doc,
                                      ModuleReply& reply) {
    pugi::xml_node root;
    // When the text cannot be parsed the reply stays unparsed with code 0, and the null root tells
    // derived readers to skip their own fields.
    if (!tester::ParseReplyDocument(text, doc, root)) {
        return pugi::xml_node();
    }
    reply.parsed = true;
    reply.result = tester::GetChildText(root, "result");
    reply.desc = tester::GetChildText(root, "resultDesc");
    reply.code = tester::ResultCodeFromText(reply.result);
    return root;
}

std::unique_ptr<ModuleReply> IModule::ReadReply(const char* text) const {
    auto reply = std::make_unique<ModuleReply>();
    pugi::xml_document doc;
    ReadReplyBase(text, doc, *reply);
    return reply;
}

void IModule::ApplyReply(const ModuleReply& reply) {
    // Reset is virtual, so a derived module clears its own fields here too before the base fields
    // are copied in.
    Reset();
    result_ = reply.result;
    resultCode_ = reply.code;
    resultDesc_ = reply.desc;
}

bool IModule::ParseReply(const char* text) {
    std::unique_ptr<ModuleReply> reply = ReadReply(text);
    ApplyReply(*reply);
    return reply->parsed;
}

int IRequestModule::Execute(int) {
    // Request modules work through GetRequestUrl and their replies; this hook always throws for
    // them.
    throw std::logic_error("The method or operation is not implemented.");
}
