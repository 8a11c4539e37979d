// The JSON-RPC error codes that the reading of a message decides.
#pragma once

#include "json_reader.h"

inline constexpr int kRpcParseError = -32700;
inline constexpr int kRpcInvalidRequest = -32600;

// What a message's reading answers before its method is looked at: 0 for an object,
// kRpcParseError for a text that is not JSON, kRpcInvalidRequest for any other value (an
// array is a batch, which the protocol does not send). Either error goes out with a null id.
inline int rpcErrorOfReading(const JsonReading& reading)
{
    if (!reading.ok)
        return kRpcParseError;
    return reading.value.kind() == JsonValue::Kind::object ? 0 : kRpcInvalidRequest;
}
