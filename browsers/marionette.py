"""Lets Selenium drive Firefox without geckodriver, which Debian 12 does not
package. It stands in for geckodriver, for what the page's tests use of it:
Firefox's own remote protocol, Marionette, takes WebDriver's commands
nearly one for one, and WebDriver BiDi, which Firefox also speaks, adds
scripts that run before a page's own. Selenium hands each command to
`Connection.execute`, as it would hand it to geckodriver over HTTP.

Marionette's frames are a length in decimal, a colon and a JSON array:
[0, id, command, parameters] from the client, [1, id, error, result]
back; BiDi's are JSON objects in WebSocket text frames, which Debian's
python3-websocket carries."""

import json
import socket
from pathlib import Path

import websocket
from selenium.webdriver.remote.command import Command

from .browser import wait_for

# Selenium's command, Marionette's name for it.
COMMANDS = {
    Command.GET: "WebDriver:Navigate",
    Command.GET_CURRENT_URL: "WebDriver:GetCurrentURL",
    Command.REFRESH: "WebDriver:Refresh",
    Command.SET_TIMEOUTS: "WebDriver:SetTimeouts",
    Command.W3C_EXECUTE_SCRIPT: "WebDriver:ExecuteScript",
    Command.W3C_EXECUTE_SCRIPT_ASYNC: "WebDriver:ExecuteAsyncScript",
    Command.FIND_ELEMENT: "WebDriver:FindElement",
    Command.FIND_ELEMENTS: "WebDriver:FindElements",
    Command.W3C_GET_ACTIVE_ELEMENT: "WebDriver:GetActiveElement",
    Command.SEND_KEYS_TO_ELEMENT: "WebDriver:ElementSendKeys",
    Command.CLICK_ELEMENT: "WebDriver:ElementClick",
    Command.IS_ELEMENT_ENABLED: "WebDriver:IsElementEnabled",
    Command.GET_ELEMENT_ATTRIBUTE: "WebDriver:GetElementAttribute",
    Command.GET_ELEMENT_PROPERTY: "WebDriver:GetElementProperty",
    Command.GET_ELEMENT_TEXT: "WebDriver:GetElementText",
    Command.GET_ELEMENT_RECT: "WebDriver:GetElementRect",
    Command.SCREENSHOT: "WebDriver:TakeScreenshot",
    Command.SET_WINDOW_RECT: "WebDriver:SetWindowRect",
    Command.GET_WINDOW_RECT: "WebDriver:GetWindowRect",
    Command.W3C_GET_CURRENT_WINDOW_HANDLE: "WebDriver:GetWindowHandle",
    Command.W3C_GET_WINDOW_HANDLES: "WebDriver:GetWindowHandles",
    Command.NEW_WINDOW: "WebDriver:NewWindow",
    Command.SWITCH_TO_WINDOW: "WebDriver:SwitchToWindow",
    Command.CLOSE: "WebDriver:CloseWindow",
    Command.W3C_ACTIONS: "WebDriver:PerformActions",
    Command.W3C_CLEAR_ACTIONS: "WebDriver:ReleaseActions",
}


class Connection:
    """Marionette, and the session's BiDi, of the Firefox whose profile is
    `profile`, which it started with Marionette listening on a port of its
    own choosing."""

    def __init__(self, profile, patience):
        self.patience = patience
        port_file = Path(profile) / "MarionetteActivePort"
        port = int(wait_for(lambda: port_file.exists() and port_file.read_text().strip(), patience, "Marionette"))
        self.marionette = socket.create_connection(("127.0.0.1", port), timeout=patience)
        self.incoming = self.marionette.makefile("rb")
        self.last_id = 0
        self.bidi = None
        self.receive()  # Marionette's greeting

    def receive(self):
        length = b""
        while (c := self.incoming.read(1)) != b":":
            if not c:
                raise ConnectionError("Firefox closed Marionette's connection")
            length += c
        return json.loads(self.incoming.read(int(length)))

    def call(self, name, parameters):
        self.last_id += 1
        body = json.dumps([0, self.last_id, name, parameters]).encode()
        self.marionette.sendall(str(len(body)).encode() + b":" + body)
        _, _, error, result = self.receive()
        return error, result

    def execute(self, command, params):
        params = {key: value for key, value in params.items() if key != "sessionId"}
        if command == Command.NEW_SESSION:
            # Marionette takes the capabilities themselves; asking for a
            # WebSocket URL opens the session's BiDi as well.
            capabilities = dict(params["capabilities"].get("alwaysMatch", {}), webSocketUrl=True)
            capabilities.pop("browserName", None)
            capabilities.pop("moz:firefoxOptions", None)
            error, result = self.call("WebDriver:NewSession", capabilities)
            if error is None:
                self.bidi = BiDi(result["capabilities"]["webSocketUrl"], self.patience)
                return {"value": result}
        elif command == Command.QUIT:
            # Quitting ends the session too.
            self.call("Marionette:Quit", {"flags": ["eForceQuit"]})
            return {"value": None}
        elif command in COMMANDS:
            if command == Command.SCREENSHOT:
                params = {"full": False, "hash": False, "scroll": False}
            error, result = self.call(COMMANDS[command], params)
            if error is None:
                # Most of Marionette's results are already WebDriver's
                # {"value": ...}; a few are the value itself.
                return result if isinstance(result, dict) and result.keys() == {"value"} else {"value": result}
        else:
            error = {"error": "unknown command", "message": f"{command} is not carried to Marionette"}
        return {"status": error["error"], "message": error.get("message", ""), "value": error}

    def preload(self, source):
        """Runs `source` in every document that loads from now on, before
        the document's own scripts, and gives its handle."""
        return self.bidi.call("script.addPreloadScript", {"functionDeclaration": f"() => {{ {source} }}"})["script"]

    def unpreload(self, handle):
        self.bidi.call("script.removePreloadScript", {"script": handle})

    def chrome(self, script, args):
        """Runs `script` with `args` in Firefox's own privileged context,
        which a browser started with -remote-allow-system-access allows."""
        self.call("Marionette:SetContext", {"value": "chrome"})
        try:
            error, result = self.call("WebDriver:ExecuteScript", {"script": script, "args": args})
        finally:
            self.call("Marionette:SetContext", {"value": "content"})
        if error is not None:
            raise RuntimeError(f"Firefox's own context: {error['error']}: {error.get('message', '')}")
        return result["value"]

    def close(self):
        for connection in (self.bidi, self.incoming, self.marionette):
            if connection is not None:
                connection.close()


class BiDi:
    """The session's WebDriver BiDi, over a WebSocket: each answer is read
    before the next command is sent."""

    def __init__(self, url, patience):
        # Firefox refuses a connection that names an origin, as a web
        # page would.
        self.socket = websocket.create_connection(url, timeout=patience, suppress_origin=True)
        self.last_id = 0

    def call(self, method, params):
        self.last_id += 1
        self.socket.send(json.dumps({"id": self.last_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.socket.recv())
            if message.get("id") == self.last_id:
                if message["type"] == "error":
                    raise RuntimeError(f"BiDi {method}: {message['error']}: {message['message']}")
                return message["result"]

    def close(self):
        self.socket.close()
