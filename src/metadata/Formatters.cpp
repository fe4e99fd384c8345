#include "metadata/Formatters.h"
