#include "modules/WebsiteTestSpeed.h"

int CWebsiteTestSpeed::GetNextModuleId() const {
    return MODULE_SAVE_HTTP_RESULT;
}
