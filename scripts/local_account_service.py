"""The studio's own local account service: sign-in and sign-up on 127.0.0.1 only.

    python3 local_account_service.py PORT

POST /v1/auth/login takes {"email", "password"} and answers {"token", "account": {"id", "email",
"name"}} or {"error"}. The first sign-in with an e-mail address that has no account creates it;
later sign-ins check the password. GET /signup shows a form that creates an account the same
way. Accounts are kept in $XDG_DATA_HOME/VELTOR Tromz/LocalAccounts (mode 0600) with a salted
scrypt hash of the password, never the password; session tokens live in memory only. Every
change to that file happens under an exclusive lock on LocalAccounts.lock beside it, so copies
of the service that share the file never lose each other's accounts. A POST that a browser
sends from another site's page (an Origin other than this service's own) is refused, and the
sign-in takes only a JSON body. Standard library only.
"""
import fcntl
import hashlib
import hmac
import html
import http.server
import json
import os
import secrets
import socketserver
import sys
import threading
import urllib.parse
import uuid

HOST = "127.0.0.1"
LOGIN_PATH = "/v1/auth/login"
SIGNUP_PATH = "/signup"
LARGEST_BODY = 64 * 1024
SHORTEST_PASSWORD = 8
LONGEST_PASSWORD = 1024
LONGEST_EMAIL = 254
LONGEST_NAME = 100
# A peer that sends nothing for this long is let go, so no connection holds a worker.
SOCKET_TIMEOUT_SECONDS = 15
# scrypt at these costs takes about 16 MiB and a few tens of milliseconds per sign-in.
SCRYPT_N, SCRYPT_R, SCRYPT_P, HASH_BYTES = 2 ** 14, 8, 1, 32
PBKDF2_ROUNDS = 600_000

WRONG_PASSWORD = "Wrong e-mail or password."
SHORT_PASSWORD = "Choose a password of at least 8 characters."
LONG_PASSWORD = "A password may have at most 1024 characters."
BAD_EMAIL = "Enter a valid e-mail address."
ACCOUNT_EXISTS = "An account with this e-mail address already exists. Sign in in the studio."
TOO_LARGE = "Request too large."
MALFORMED = "Malformed request: send a JSON object with \"email\" and \"password\"."
NOT_FOUND = "Not found."
NOT_ALLOWED = "Method not allowed."
BAD_HOST = "This service answers only requests addressed to this computer."
STORE_FAILED = "The account could not be saved on this computer."
NOT_TEXT = "The e-mail address or password holds a character that is not text."
NOT_JSON = "Send the sign-in as application/json."
OTHER_SITE = "This service answers only its own page and the studio."
NO_LENGTH = "Send the body with a Content-Length."


def note(event):
    """One line per sign-in or sign-up outcome on the standard output: never an address or a password."""
    try:
        sys.stdout.write(event + "\n")
        sys.stdout.flush()
    except (OSError, ValueError):
        pass


def data_folder():
    base = os.environ.get("XDG_DATA_HOME", "")
    if not base or not os.path.isabs(base):
        base = os.path.join(os.path.expanduser("~"), ".local", "share")
    return os.path.join(base, "VELTOR Tromz")


def accounts_path():
    return os.path.join(data_folder(), "LocalAccounts")


def hash_password(password, salt, kdf):
    secret = password.encode("utf-8")
    if kdf == "pbkdf2-sha256":
        return hashlib.pbkdf2_hmac("sha256", secret, salt, PBKDF2_ROUNDS, HASH_BYTES)
    return hashlib.scrypt(secret, salt=salt, n=SCRYPT_N, r=SCRYPT_R, p=SCRYPT_P, dklen=HASH_BYTES,
                          maxmem=64 * 1024 * 1024)


def preferred_kdf():
    return "scrypt" if hasattr(hashlib, "scrypt") else "pbkdf2-sha256"


def valid_email(email):
    if not isinstance(email, str) or not 3 <= len(email) <= LONGEST_EMAIL:
        return False
    if any(c.isspace() or ord(c) < 32 or c in "<>\"'\\" for c in email):
        return False
    local, _, domain = email.partition("@")
    return email.count("@") == 1 and bool(local) and bool(domain)


def password_problem(password):
    if len(password) < SHORTEST_PASSWORD:
        return SHORT_PASSWORD
    if len(password) > LONGEST_PASSWORD:
        return LONG_PASSWORD
    return ""


def is_text(value):
    """False for a string that cannot be stored as UTF-8 (a lone surrogate from a JSON escape)."""
    try:
        value.encode("utf-8")
    except UnicodeEncodeError:
        return False
    return True


class AccountStore:
    """The accounts file, read and rewritten whole under one lock: a thread lock for this
    process's own requests and a lock file for the other copies of the service."""

    def __init__(self, path):
        self.path = path
        self.lock = threading.Lock()

    def _exclusive(self):
        return FileLock(self.path + ".lock", self.lock)

    def _read(self):
        try:
            with open(self.path, "r", encoding="utf-8") as handle:
                stored = json.load(handle)
        except FileNotFoundError:
            return []
        accounts = stored.get("accounts") if isinstance(stored, dict) else None
        if not isinstance(accounts, list):
            raise ValueError("unreadable accounts file")
        return [a for a in accounts if isinstance(a, dict) and isinstance(a.get("email"), str)]

    def _write(self, accounts):
        folder = os.path.dirname(self.path)
        os.makedirs(folder, mode=0o700, exist_ok=True)
        temporary = "%s.%s.tmp" % (self.path, secrets.token_hex(8))
        descriptor = os.open(temporary, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600)
        try:
            with os.fdopen(descriptor, "w", encoding="utf-8") as handle:
                json.dump({"version": 1, "accounts": accounts}, handle, indent=1)
                handle.flush()
                os.fsync(handle.fileno())
            os.chmod(temporary, 0o600)
            os.replace(temporary, self.path)
        except BaseException:
            try:
                os.unlink(temporary)
            except OSError:
                pass
            raise

    @staticmethod
    def _find(accounts, email):
        key = email.casefold()
        for account in accounts:
            if account["email"].casefold() == key:
                return account
        return None

    @staticmethod
    def _matches(account, password):
        try:
            salt = bytes.fromhex(account.get("salt", ""))
            expected = bytes.fromhex(account.get("hash", ""))
        except ValueError:
            return False
        if not salt or not expected:
            return False
        return hmac.compare_digest(hash_password(password, salt, account.get("kdf", "scrypt")), expected)

    def _create(self, accounts, email, name, password):
        kdf = preferred_kdf()
        salt = secrets.token_bytes(16)
        account = {
            "id": "local-" + uuid.uuid4().hex,
            "email": email,
            "name": name or email.partition("@")[0],
            "kdf": kdf,
            "salt": salt.hex(),
            "hash": hash_password(password, salt, kdf).hex(),
        }
        accounts.append(account)
        self._write(accounts)
        return account

    def sign_in(self, email, password):
        """(account, "", created) on success, (None, message, False) otherwise. An unknown e-mail
        creates the account."""
        with self._exclusive():
            accounts = self._read()
            account = self._find(accounts, email)
            if account is not None:
                return (account, "", False) if self._matches(account, password) else (None, WRONG_PASSWORD, False)
            problem = password_problem(password)
            if problem:
                return None, problem, False
            return self._create(accounts, email, "", password), "", True

    def sign_up(self, email, name, password):
        with self._exclusive():
            accounts = self._read()
            if self._find(accounts, email) is not None:
                return None, ACCOUNT_EXISTS
            problem = password_problem(password)
            if problem:
                return None, problem
            return self._create(accounts, email, name, password), ""


class FileLock:
    """Holds the thread lock, then an exclusive flock on the lock file (made 0600 when missing)."""

    def __init__(self, path, thread_lock):
        self.path = path
        self.thread_lock = thread_lock
        self.descriptor = -1

    def __enter__(self):
        self.thread_lock.acquire()
        try:
            os.makedirs(os.path.dirname(self.path), mode=0o700, exist_ok=True)
            self.descriptor = os.open(self.path, os.O_RDWR | os.O_CREAT | os.O_CLOEXEC, 0o600)
            fcntl.flock(self.descriptor, fcntl.LOCK_EX)
        except BaseException:
            self._release()
            raise
        return self

    def __exit__(self, *problem):
        self._release()
        return False

    def _release(self):
        if self.descriptor >= 0:
            os.close(self.descriptor)  # closing the only descriptor releases the flock
            self.descriptor = -1
        self.thread_lock.release()


SIGNUP_PAGE = """<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>VELTOR Tromz - create your local account</title>
<style>body{{background:#141418;color:#f4efe8;font-family:sans-serif;max-width:26em;margin:3em auto}}
input{{display:block;width:100%;margin:.3em 0 1em;padding:.5em}}button{{background:#ff4d1c;color:#fff;border:0;padding:.7em 1.4em}}
p.message{{color:#f5c542}}</style></head><body>
<h1>VELTOR TROMZ</h1>
<p>Create an account on this computer. It is kept by the studio's own local account service and
never leaves this machine.</p>
<p class="message">{message}</p>
<form method="post" action="/signup">
<label>EMAIL<input name="email" type="email" required value="{email}"></label>
<label>NAME<input name="name" type="text" value="{name}"></label>
<label>PASSWORD (at least 8 characters)<input name="password" type="password" required minlength="8"></label>
<button type="submit">CREATE ACCOUNT</button>
</form></body></html>
"""


class Handler(http.server.BaseHTTPRequestHandler):
    server_version = "VELTORLocalAccounts/1"
    sys_version = ""
    protocol_version = "HTTP/1.1"
    timeout = SOCKET_TIMEOUT_SECONDS

    def log_message(self, format, *args):  # noqa: A002 - the base class's name
        # Requests are not logged: a sign-in's body never reaches a log either.
        pass

    def _send(self, status, body, content_type):
        data = body.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Cache-Control", "no-store")
        self.send_header("Connection", "close")
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(data)
        self.close_connection = True

    def _json(self, status, value):
        self._send(status, json.dumps(value), "application/json")

    def _error(self, status, message):
        self._json(status, {"error": message})

    def send_error(self, code, message=None, explain=None):
        # The base class's own failures (a bad request line, headers too long) answer as JSON
        # too, with a status line even when the request line named no HTTP version.
        self.request_version = "HTTP/1.1"
        try:
            self._error(code, message or "Bad request.")
        except OSError:
            self.close_connection = True

    def _host_is_local(self):
        host = self.headers.get("Host", "")
        name = host.rsplit(":", 1)[0] if not host.startswith("[") else host.partition("]")[0] + "]"
        return name in ("127.0.0.1", "localhost", "[::1]")

    def _read_body(self):
        """The request body, or None when an error has been answered."""
        if self.headers.get("Transfer-Encoding"):
            self._error(411, NO_LENGTH)
            return None
        length_text = self.headers.get("Content-Length", "")
        # Only ASCII digits: str.isdigit also takes "²", which int() refuses.
        if not length_text or any(c not in "0123456789" for c in length_text):
            self._error(411, NO_LENGTH)
            return None
        length = int(length_text)
        if length > LARGEST_BODY:
            self._error(413, TOO_LARGE)
            return None
        body = self.rfile.read(length)
        if len(body) != length:
            self.close_connection = True
            return None
        return body

    def _origin_is_own(self):
        """True when the request names no Origin (the studio, a command-line client) or this
        service's own: a browser names the page a POST comes from, so another site's page
        cannot make or sign in to an account for whoever uses the browser."""
        origin = self.headers.get("Origin")
        if origin is None:
            return True
        port = self.server.server_address[1]
        return origin in ("http://127.0.0.1:%d" % port, "http://localhost:%d" % port)

    def _is_json(self):
        media_type = self.headers.get("Content-Type", "").partition(";")[0].strip().lower()
        return media_type == "application/json"

    def _route(self):
        path = urllib.parse.urlsplit(self.path).path
        if not self._host_is_local():
            self._error(421, BAD_HOST)
            return None
        return path

    def do_GET(self):  # noqa: N802 - the base class's name
        path = self._route()
        if path is None:
            return
        if path == SIGNUP_PATH:
            self._send(200, SIGNUP_PAGE.format(message="", email="", name=""), "text/html; charset=utf-8")
        elif path == LOGIN_PATH:
            self._error(405, NOT_ALLOWED)
        else:
            self._error(404, NOT_FOUND)

    do_HEAD = do_GET

    def do_POST(self):  # noqa: N802 - the base class's name
        path = self._route()
        if path is None:
            return
        if path not in (LOGIN_PATH, SIGNUP_PATH):
            self._error(404, NOT_FOUND)
            return
        if not self._origin_is_own():
            self._error(403, OTHER_SITE)
            return
        body = self._read_body()
        if body is None:
            return
        if path == LOGIN_PATH and not self._is_json():
            self._error(415, NOT_JSON)
            return
        if path == LOGIN_PATH:
            self._login(body)
        else:
            self._signup(body)

    def _other(self):
        self._error(405, NOT_ALLOWED)

    do_PUT = do_DELETE = do_PATCH = do_OPTIONS = _other

    def _login(self, body):
        try:
            request = json.loads(body.decode("utf-8"))
        except (UnicodeDecodeError, ValueError, RecursionError):
            request = None
        if not isinstance(request, dict) or not isinstance(request.get("email"), str) \
                or not isinstance(request.get("password"), str):
            self._error(400, MALFORMED)
            return
        if not is_text(request["email"]) or not is_text(request["password"]):
            self._error(400, NOT_TEXT)
            return
        email = request["email"].strip()
        if not valid_email(email):
            self._error(400, BAD_EMAIL)
            return
        try:
            account, problem, created = self.server.accounts.sign_in(email, request["password"])
        except (OSError, ValueError):
            self._error(500, STORE_FAILED)
            return
        if account is None:
            note("sign-in refused: " + ("wrong password" if problem == WRONG_PASSWORD else "password too short"))
            self._error(401 if problem == WRONG_PASSWORD else 400, problem)
            return
        note("sign-in: account created" if created else "sign-in: signed in")
        token = secrets.token_urlsafe(32)
        with self.server.sessions_lock:
            self.server.sessions[token] = account["id"]
        self._json(200, {"token": token,
                         "account": {"id": account["id"], "email": account["email"], "name": account["name"]}})

    def _signup(self, body):
        try:
            fields = urllib.parse.parse_qs(body.decode("utf-8"), strict_parsing=False, max_num_fields=8)
        except (UnicodeDecodeError, ValueError):
            fields = {}
        first = lambda key: (fields.get(key) or [""])[0]  # noqa: E731
        email, name, password = first("email").strip(), first("name").strip()[:LONGEST_NAME], first("password")
        if not valid_email(email):
            problem = BAD_EMAIL
        else:
            try:
                account, problem = self.server.accounts.sign_up(email, name, password)
            except (OSError, ValueError):
                account, problem = None, STORE_FAILED
            if account is not None:
                note("sign-up: account created")
                message = "Your account %s is ready. Sign in with it in VELTOR Tromz." % account["email"]
                self._send(200, SIGNUP_PAGE.format(message=html.escape(message), email=html.escape(email),
                                                   name=html.escape(name)), "text/html; charset=utf-8")
                return
        self._send(400, SIGNUP_PAGE.format(message=html.escape(problem), email=html.escape(email),
                                           name=html.escape(name)), "text/html; charset=utf-8")


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, port):
        super().__init__((HOST, port), Handler)
        self.accounts = AccountStore(accounts_path())
        self.sessions = {}
        self.sessions_lock = threading.Lock()

    def handle_error(self, request, client_address):
        # A peer that hangs up or misbehaves ends its own connection, nothing more.
        pass


def main(arguments):
    if len(arguments) != 1 or not arguments[0].isdigit() or not 0 < int(arguments[0]) < 65536:
        sys.stderr.write("usage: local-account-service.sh PORT (1..65535)\n")
        return 2
    try:
        server = Server(int(arguments[0]))
    except OSError as problem:
        sys.stderr.write("Cannot serve 127.0.0.1:%s: %s\n" % (arguments[0], problem.strerror))
        return 1
    sys.stdout.write("VELTOR Tromz local account service on http://%s:%d\n" % (HOST, server.server_address[1]))
    sys.stdout.flush()
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
