@echo off
rem Runs Hatchlet on the example jobs twice: the second run finds them done today.
rem Run it from a command prompt, from any directory: it works in its own.
cd /d "%~dp0"
if exist flags\*.flg del /q flags\*.flg
if exist sent.log del /q sent.log
echo == first run
..\hatchlet.exe daily.cfg weekly.cfg monthly.cfg
echo == second run
..\hatchlet.exe daily.cfg weekly.cfg monthly.cfg
echo == what the processor was asked to send (sent.log)
type sent.log
