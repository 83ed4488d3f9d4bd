#pragma once

#include <QByteArray>

// The program of the new bundle: once started it waits until the old program has cleared the
// application folder, then writes down what it finds there and in the data folder.
inline const QByteArray relaunchStub = R"(#!/usr/bin/python3
import json, os, sys, time
me = os.path.abspath(sys.argv[0])
applications = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(me))))
data = os.path.join(os.environ["XDG_CONFIG_HOME"], "Tarvel Quenby Data")
for _ in range(100):
    if os.listdir(applications) == ["TarvelQuenby.app"]:
        break
    time.sleep(0.1)
settings = os.path.join(data, "My Settings")
report = {
    "program": me,
    "applications": sorted(os.listdir(applications)),
    "data": sorted(os.listdir(data)),
    "settings": open(settings).read() if os.path.exists(settings) else None,
}
out = os.path.join(os.environ["HOME"], "relaunched.json")
with open(out + ".part", "w") as f:
    json.dump(report, f)
os.rename(out + ".part", out)
)";
