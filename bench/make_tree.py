#!/usr/bin/python3
# Generates the benchmark tree: COUNT empty files in folders of 1000, names in mixed case so
# that the case-blind order has work to do, a few non-ASCII names. Writes COUNT into
# ROOT.complete last, so a tree cut short by Ctrl-C is made anew at the next run.
#   make_tree.py ROOT COUNT
import os
import shutil
import sys

root, count = sys.argv[1], int(sys.argv[2])
marker = root + ".complete"
if os.path.exists(marker) and open(marker).read().strip() == str(count):
    sys.exit(0)
shutil.rmtree(root, ignore_errors=True)
flags = os.O_WRONLY | os.O_CREAT | os.O_EXCL
for i in range(count):
    folder = os.path.join(root, "Ordner%04d" % (i // 1000))
    if i % 1000 == 0:
        os.makedirs(folder)
    name = ("Datei%07d.bin" if i % 2 else "datei%07d.BIN") % i
    if i % 100 == 7:
        name = "Pr\u00fcfung%07d.bin" % i
    os.close(os.open(os.path.join(folder, name), flags, 0o644))
with open(marker, "w") as done:
    done.write(str(count))
