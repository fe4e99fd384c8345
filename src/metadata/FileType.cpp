#include "metadata/FileType.h"
