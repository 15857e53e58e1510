#include "modules/ModServerBusy.h"
