#include "modules/DownloadTestSpeed.h"

int CDownloadTestSpeed::GetNextModuleId() const {
    return MODULE_POST_RESULT;
}
