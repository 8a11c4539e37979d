"""A client of the Language Server Protocol on Python's standard library: it starts the
server, frames messages, reads the server's frames back (each header held to the form
"Content-Length: N" CR LF CR LF, N the body's bytes), and keeps every byte it read."""
import json
import queue
import subprocess
import threading

SAFETY_SECONDS = 60  # a safety net against a hang, never a measure


class ProtocolFault(Exception):
    pass


def frame(body):
    """The bytes of a message: `body` bytes, or a value written as JSON."""
    if not isinstance(body, bytes):
        body = json.dumps(body, ensure_ascii=False).encode("utf-8")
    return b"Content-Length: %d\r\n\r\n" % len(body) + body


class Server:
    def __init__(self, command, cwd=None):
        self.process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, cwd=cwd)
        self.messages = queue.Queue()
        self.raw = bytearray()
        self.faults = []
        self.stderr = b""
        self.next_id = 1000
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        self.err_reader = threading.Thread(target=self._read_err, daemon=True)
        self.err_reader.start()

    def _read_err(self):
        self.stderr = self.process.stderr.read()

    def _read(self):
        out = self.process.stdout
        while True:
            header = b""
            while not header.endswith(b"\r\n\r\n"):
                byte = out.read(1)
                if not byte:
                    if header:
                        self.faults.append("output ends inside a header: %r" % header)
                    self.messages.put(None)
                    return
                header += byte
            self.raw += header
            lines = header[:-4].split(b"\r\n")
            if len(lines) != 1 or not lines[0].startswith(b"Content-Length: "):
                self.faults.append("a header other than Content-Length alone: %r" % header)
            length = int(lines[0].split(b": ", 1)[1])
            body = out.read(length)
            self.raw += body
            if len(body) != length:
                self.faults.append("a body shorter than its Content-Length")
                self.messages.put(None)
                return
            try:
                self.messages.put(json.loads(body.decode("utf-8")))
            except (UnicodeDecodeError, json.JSONDecodeError) as error:
                self.faults.append("a body that is not JSON (%s): %r" % (error, body[:200]))

    def write(self, data):
        self.process.stdin.write(data)
        self.process.stdin.flush()

    def send(self, *messages):
        """Writes the messages in one write, so that the server finds them all waiting."""
        self.write(b"".join(frame(m) for m in messages))

    def notify(self, method, params=None):
        message = {"jsonrpc": "2.0", "method": method}
        if params is not None:
            message["params"] = params
        return message

    def request_message(self, method, params=None, id=None):
        if id is None:
            self.next_id += 1
            id = self.next_id
        message = {"jsonrpc": "2.0", "id": id, "method": method}
        if params is not None:
            message["params"] = params
        return message

    def read(self):
        message = self.messages.get(timeout=SAFETY_SECONDS)
        if self.faults:
            raise ProtocolFault("; ".join(self.faults))
        return message

    def until_response(self, id, answer=None):
        """The response to request `id`, and the messages before it. Requests of the server
        are answered by `answer(message)` (a result), or null."""
        before = []
        while True:
            message = self.read()
            if message is None:
                raise ProtocolFault("the server ended before answering %r" % id)
            if "method" not in message and message.get("id") == id:
                return message, before
            before.append(message)
            if "method" in message and "id" in message:
                result = answer(message) if answer else None
                self.send({"jsonrpc": "2.0", "id": message["id"], "result": result})

    def request(self, method, params=None, answer=None):
        message = self.request_message(method, params)
        self.send(message)
        return self.until_response(message["id"], answer)

    def initialize(self, capabilities=None, **more):
        params = {"processId": None, "rootUri": None, "capabilities": capabilities or {}}
        params.update(more)
        response, before = self.request("initialize", params)
        self.send(self.notify("initialized", {}))
        return response, before

    def finish(self, messages=None):
        """Sends shutdown and exit (or the messages given), closes the input and returns the
        exit status and every message after the last one read."""
        if messages is None:
            messages = [self.request_message("shutdown"), self.notify("exit")]
        if messages:
            self.send(*messages)
        self.process.stdin.close()
        rest = []
        while True:
            message = self.read()
            if message is None:
                break
            rest.append(message)
        status = self.process.wait(timeout=SAFETY_SECONDS)
        self.err_reader.join(timeout=SAFETY_SECONDS)
        if self.faults:
            raise ProtocolFault("; ".join(self.faults))
        return status, rest
