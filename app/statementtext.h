#pragma once

#include "app/core/json.h"

#include <QString>

#include <stdexcept>

// A statement whose amounts cannot be printed (a cents value that is not a number).
class StatementFormatError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The expense statement (the "statement" object of the budget's statement export) as plain
// text: lines separated by a line feed, with a line feed after the last one. Every part is read
// defensively; only a present cents value that is not a number throws StatementFormatError.
QString composeStatementText(const Json &statement);
