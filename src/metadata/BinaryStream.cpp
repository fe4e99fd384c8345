#include "metadata/BinaryStream.h"
