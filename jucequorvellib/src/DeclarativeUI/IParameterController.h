#pragma once

// Kept for the includes written before the binding moved into the core library.
#include "jucequorvellib/src/DeclarativeUI/core/IParameterController.h"
