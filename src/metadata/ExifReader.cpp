#include "metadata/ExifReader.h"
