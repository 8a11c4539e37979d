// The language server over a stream of framed messages.
#pragma once

#include "byte_stream.h"
#include "lsp_server.h"

// Reads messages until `exit` or the end of the input and answers them, in the order of the
// requests. Each time it would wait, it first takes in every whole message that can be read
// without waiting, and handles them as one batch: only the latest text of a document changed
// in it is checked. Returns the exit status. `log` gets lines for standard error.
int runLanguageServer(ByteSource& input, ByteSink& output, const LanguageServer::Log& log,
                      ServerPlatform platform);
