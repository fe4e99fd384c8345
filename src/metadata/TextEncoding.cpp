#include "metadata/TextEncoding.h"
