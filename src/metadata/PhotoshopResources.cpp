#include "metadata/PhotoshopResources.h"
