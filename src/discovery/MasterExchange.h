#pragma once

#include <string>
#include <string_view>

#include "discovery/ListedServer.h"

namespace velmora::discovery {

// A conversation with a master server over one TCP connection, as bytes: what to send when the
// connection opens, what to send in answer to what comes, and the servers read so far. The
// connection itself is the caller's.
class MasterExchange {
public:
    virtual ~MasterExchange() = default;

    // What to send as soon as the connection is open (may be empty).
    virtual std::string opening() = 0;
    // Takes bytes from the master; gives what to send in answer now (usually nothing).
    virtual std::string received(std::string_view bytes) = 0;
    // The master closed the connection.
    virtual void closed() = 0;
    // The answer is whole, or failed: the connection may go.
    virtual bool finished() const = 0;
    virtual const ServerListReading& reading() const = 0;
};

}  // namespace velmora::discovery
