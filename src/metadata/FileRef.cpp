#include "metadata/FileRef.h"
