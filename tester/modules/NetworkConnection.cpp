#include "modules/NetworkConnection.h"
