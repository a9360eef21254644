#pragma once

#include <QString>

namespace devserver {

class ApiServer;

// Fills a server with the demo account and one trip where every tile has something to show.
class Seeder
{
public:
    struct Result
    {
        QString email;
        QString password; // empty when the account already existed
        qint64 tripId = 0;
        bool created = false;
    };

    // Uses the given password, or makes a random one when it is empty.
    static Result seed(ApiServer &server, const QString &password);

    static constexpr const char *demoEmail = "demo@roamwell.test";
};

} // namespace devserver
