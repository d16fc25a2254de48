// A "computer" of the server list as a database host: "name", "name:port", "[v6]:port", a
// bare IPv6 address, or an absolute socket folder with an optional ":port". Anything else is
// refused here, before it reaches libpq: a comma would make libpq try a host list of its own,
// and a blank or control character is no host name.
#pragma once

#include <QString>

struct TComputerAddress {
    QString host;   // empty: libpq's default (the local socket)
    int port = 0;   // 0: libpq's default
    QString error;  // why the name was refused, in the user's language; empty when valid

    bool valid() const { return error.isEmpty(); }
    static TComputerAddress parse(const QString& computerName);
};
