#include "metadata/ResourceFork.h"
