/*
 * Defines the configuration base's virtual destructor, through which derived configurations are
 * destroyed.
 */
#include "cartobridge/src/mkmapconfiguration.h"

namespace cartobridge {

MKMapConfiguration::~MKMapConfiguration() = default;

} // namespace cartobridge
