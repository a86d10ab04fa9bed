// Everything a vessel module includes to talk to the simulator.
#pragma once

#include "host/keys.h"
#include "host/oapi.h"
#include "host/types.h"
#include "host/vessel.h"
