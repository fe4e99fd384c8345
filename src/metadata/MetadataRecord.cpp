#include "metadata/MetadataRecord.h"
