#pragma once

#include <QString>

class MapPlace;

// The icon (a Material icon name) for a found place, by words in its category and name; the
// first match counts, so "Barber Shop" gets the cocktail glass of "bar".
QString iconForPlace(const MapPlace &place);
