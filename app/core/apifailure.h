#pragma once

#include <QString>

#include <exception>
#include <string>

// Every failure of a server request. Screens catch this base and show message().
class ApiFailure : public std::exception
{
public:
    explicit ApiFailure(QString message);
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    QString m_message;
    std::string m_what;
};

// A request the server answered with a status outside 200..299 (statusCode 0 when the failure
// did not come from an HTTP status, such as a request the client refused to send).
class ApiException : public ApiFailure
{
public:
    ApiException(int statusCode, QString message);
    int statusCode() const noexcept { return m_statusCode; }

private:
    int m_statusCode;
};

// A successful reply whose body does not have the shape the endpoint needs.
class MalformedReplyError : public ApiFailure
{
public:
    using ApiFailure::ApiFailure;
};

// The request never got an HTTP answer: no host configured, connection, name resolution, TLS,
// refused redirect. The message is the transport's own description.
class TransportError : public ApiFailure
{
public:
    using ApiFailure::ApiFailure;
};
