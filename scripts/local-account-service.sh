#!/usr/bin/env bash
# The studio's own local account service: serves 127.0.0.1:PORT in the foreground until it is
# stopped. Accounts live in "$XDG_DATA_HOME/VELTOR Tromz/LocalAccounts".
#   bash scripts/local-account-service.sh PORT
set -euo pipefail
if [ "$#" -ne 1 ]; then
    echo "usage: bash scripts/local-account-service.sh PORT" >&2
    exit 2
fi
exec python3 "$(dirname "$0")/local_account_service.py" "$1"
