// velmui library anchor; windows are added beside this file.
