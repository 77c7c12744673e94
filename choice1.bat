echo off
cls
echo There is no TWELVE menu set defined...
cd \
