#!/usr/bin/env bash
# Installs what is missing, builds VELTOR Tromz (release), installs its FX pack for the user
# and the studio's own local renderer, and starts the studio with it and with the studio's own
# local account service, which it stops again when the studio exits.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build --parallel "$(nproc)" --target VeltorTromz_Standalone VeltorLocalRenderer veltor_install_fx_samples
# The studio's own risers and impacts go into the user's FX Samples folder, unless the user
# already keeps an FX catalogue there.
build/resources/veltor_install_fx_samples "build/VELTOR Tromz/Resources/FX Samples" || true
bash scripts/install-renderer.sh build

# A free loopback port for the account service.
port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
bash scripts/local-account-service.sh "$port" >/dev/null &
service_pid=$!
stop_service() {
    kill "$service_pid" 2>/dev/null || true
    wait "$service_pid" 2>/dev/null || true
}
trap stop_service EXIT
trap 'exit 130' INT TERM
for _ in $(seq 1 100); do
    if python3 -c 'import socket, sys; socket.create_connection(("127.0.0.1", int(sys.argv[1])), 0.2)' "$port" 2>/dev/null; then
        break
    fi
    if ! kill -0 "$service_pid" 2>/dev/null; then
        echo "The local account service did not start." >&2
        exit 1
    fi
    sleep 0.1
done

export VELTOR_ACCOUNT_API_URL="http://127.0.0.1:$port"
export VELTOR_LOCAL_RENDERER=1
echo "Sign in with any e-mail address and a password of at least 8 characters: the first sign-in creates your local account."
status=0
"build/VELTOR Tromz/VELTOR Tromz" "$@" || status=$?
exit "$status"
