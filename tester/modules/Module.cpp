#include "modules/Module.h"

#include <stdexcept>

#include "modules/ServerApi.h"

ModuleKind KindOfModule(int id) {
    switch (id) {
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

bool IModule::ParseReply(const char* reply) {
    Reset();
    pugi::xml_document doc;
    pugi::xml_node root;
    if (!tester::ParseReplyDocument(reply, doc, root)) {
        return false;
    }
    resultCode_ = RESULT_OTHER;
    result_ = tester::GetChildText(root, "result");
    resultDesc_ = tester::GetChildText(root, "resultDesc");
    resultCode_ = tester::ResultCodeFromText(result_);
    return true;
}

int IRequestModule::Execute(int) {
    throw std::logic_error("The method or operation is not implemented.");
}
