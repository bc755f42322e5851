#pragma once
// Everything the game uses of the Java bridge: ad types and flags, ad events, ad dispatch,
// sharing, links and connectivity, and the Module calls behind them.
#include "bridge/AdDispatch.h"
#include "bridge/AdEvents.h"
#include "bridge/AdFlags.h"
#include "bridge/AdTypes.h"
#include "bridge/Module.h"
#include "bridge/Sharing.h"
