#include "modules/SpeedBackground.h"
