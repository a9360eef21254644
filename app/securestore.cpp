/*
 * Holds the interface's one non-pure virtual member, its out-of-line destructor.
 */
#include "app/securestore.h"

SecureStore::~SecureStore() = default;
