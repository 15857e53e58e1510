#include "modules/AllNodesTestSpeed.h"

int CAllNodesTestSpeed::GetNextModuleId() const {
    return MODULE_SPEED_TEST_NODES;
}
