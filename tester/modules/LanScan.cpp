#include "modules/LanScan.h"
