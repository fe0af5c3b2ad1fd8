#include "vozarodu/src/controller/VozarOduController.h"
