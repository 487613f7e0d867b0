#!/usr/bin/env bash
# The fleet playbook of docs/fleet, run as an operator runs it: two sites
# (site machines reached by local connections), each flashing three
# simulated routers, one router of site-b refusing the image; the reports
# must come home and say so.
#   FleetPlaybookTest.sh BIN_DIR DOCS_FLEET_DIR IMAGE
set -euo pipefail
bin=$1 playbook_dir=$2 image=$3

if ! command -v ansible-playbook >/dev/null; then
  echo "SKIP: ansible-playbook is not installed (Debian: ansible-core)"
  exit 77
fi

work=$(mktemp -d)
cleanup() {
  local pid
  for pid in $(jobs -p); do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# Starts a simulated site of three routers; its router list goes to SITE.ports.
start_site() {
  local site=$1
  shift
  "$bin/zentrova-router-sim" --listen 127.0.0.1:0 --routers 3 --once "$@" >"$work/$site.sim" 2>&1 &
  for _ in $(seq 50); do
    (($(grep -c '^listening on' "$work/$site.sim" || true) == 3)) && break
    sleep 0.1
  done
  grep '^listening on' "$work/$site.sim" | sed 's/^listening on //' >"$work/$site.ports"
  (($(wc -l <"$work/$site.ports") == 3)) || { echo "site $site did not start"; exit 1; }
}
start_site site-a --scenario ready
start_site site-b --scenario ready --scenario 1=nak:start:0x0040

site_entry() {
  local site=$1
  echo "    $site:"
  echo "      ansible_connection: local"
  echo "      ansible_python_interpreter: $(command -v python3)"
  echo "      zentrova_work_dir: $work/$site"
  echo "      routers:"
  sed 's/^/        - /' "$work/$site.ports"
}
{
  echo "sites:"
  echo "  hosts:"
  site_entry site-a
  site_entry site-b
} >"$work/inventory.yml"

export XDG_CONFIG_HOME=$work/config  # the window settings of this test alone
export ANSIBLE_HOME=$work/ansible ANSIBLE_LOCAL_TEMP=$work/ansible/tmp ANSIBLE_NOCOLOR=1
export ANSIBLE_RETRY_FILES_ENABLED=0 ANSIBLE_HOST_KEY_CHECKING=0
status=0
ansible-playbook -i "$work/inventory.yml" "$playbook_dir/flash.yml" \
  -e "image=$image" -e "zentrova_cli_path=$bin/zentrova-cli" \
  -e "zentrova_report_dir=$work/reports" -e zentrova_timeout=10 >"$work/play.log" 2>&1 || status=$?
cat "$work/play.log"
# site-b has a router that did not finish: the play fails there (status 2).
((status == 2)) || { echo "ansible-playbook ended with $status, expected 2"; exit 1; }

python3 - "$work/reports" "$work/site-a.ports" "$work/site-b.ports" <<'PY'
import json, sys
reports, ports_a, ports_b = sys.argv[1:4]
def check(site, ports_file, finished, failed):
    report = json.load(open(f"{reports}/{site}.json"))
    assert report["format"] == "zentrova-report" and report["version"] == 2, report
    routers = [r["router"] for r in report["routers"]]
    expected = open(ports_file).read().split()
    assert routers == expected, (site, routers, expected)
    totals = report["totals"]
    assert (totals["finished"], totals["failed"]) == (finished, failed), (site, totals)
    return report
check("site-a", ports_a, 3, 0)
b = check("site-b", ports_b, 2, 1)
assert b["routers"][1]["ending"] == "nak" and b["routers"][1]["nakCode"] == 0x40, b["routers"][1]
print("both reports came home and tell each router's result")
PY
