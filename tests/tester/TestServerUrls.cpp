// Servlet URLs for the native tests of the modules (the program reads them
// from JOVClient.ini).
#include "app/AppConfig.h"

std::wstring GetUserServletUrl() {
    return L"http://srv.test/testspeed/BBUserServlet";
}
std::wstring GetTestSpeedServletUrl() {
    return L"http://srv.test/testspeed/TestSpeedServlet";
}
std::wstring GetHttpTestSpeedServletUrl() {
    return L"http://srv.test/testspeed/HttpTestSpeedServlet";
}
