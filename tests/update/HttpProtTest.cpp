// The HTTP client: URL rules as plain functions, then whole requests against scripted
// loopback servers, and the same responses cut into every chunking over a socket double.
#include "HttpFuzzDriver.h"
#include "HttpProt.h"
#include "ScriptedServer.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>

#include <string>
#include <unistd.h>

namespace {

QByteArray Ok(const QByteArray& body, const QByteArray& extraHeaders = {})
{
    return "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n" + extraHeaders + "\r\n" + body;
}

// A client with every event recorded, in order, and a memory stream for the body.
struct Client {
    THttpCli Cli;
    QBuffer Body;
    std::vector<std::string> Events;
    std::vector<QString> Commands;
    int Done = 0;
    THttpRequest DoneType = httpABORT;
    std::uint16_t DoneError = 0xffff;
    std::function<void()> AfterDone;

    Client()
    {
        Body.open(QIODevice::ReadWrite);
        Cli.SetReceiveStream(&Body);
        Cli.OnStateChange = [this](QObject*) { Events.push_back("State " + std::to_string(Cli.State())); };
        Cli.OnSessionConnected = [this](QObject*) { Events.push_back("SessionConnected"); };
        Cli.OnRequestHeaderBegin = [this](QObject*) { Events.push_back("RequestHeaderBegin"); };
        Cli.OnCommand = [this](QObject*, QString& line) {
            Events.push_back("Command");
            Commands.push_back(line);
        };
        Cli.OnRequestHeaderEnd = [this](QObject*) { Events.push_back("RequestHeaderEnd"); };
        Cli.OnHeaderBegin = [this](QObject*) { Events.push_back("HeaderBegin"); };
        Cli.OnHeaderData = [this](QObject*) { Events.push_back("HeaderData"); };
        Cli.OnHeaderEnd = [this](QObject*) { Events.push_back("HeaderEnd"); };
        Cli.OnDocBegin = [this](QObject*) { Events.push_back("DocBegin"); };
        Cli.OnDocData = [this](QObject*, const char*, int) {
            if (Events.back() != "DocData")
                Events.push_back("DocData");
        };
        Cli.OnDocEnd = [this](QObject*) { Events.push_back("DocEnd"); };
        Cli.OnLocationChange = [this](QObject*) { Events.push_back("LocationChange"); };
        Cli.OnRequestDone = [this](QObject*, THttpRequest type, std::uint16_t error) {
            Events.push_back("RequestDone");
            ++Done;
            DoneType = type;
            DoneError = error;
            if (AfterDone)
                AfterDone();
        };
    }

    // Starts a GET of `url` and waits for its end (hang guard only).
    bool Get(const QString& url, int guardMs = 15000)
    {
        const int before = Done;
        Cli.SetURL(url);
        Cli.StartGet();
        EXPECT_EQ(Done, before) << "completion must not be reported from inside StartGet";
        return QTest::qWaitFor([&] { return Done > before; }, guardMs);
    }
    int Count(const std::string& e) const { return static_cast<int>(std::count(Events.begin(), Events.end(), e)); }
};

// Collects the messages of the errors that reach the application's handler while it lives.
struct SeenErrors {
    QStringList Messages;
    TExceptionHandler Previous;
    SeenErrors()
    {
        Previous = SetApplicationExceptionHandler([this](std::exception_ptr e) {
            try {
                std::rethrow_exception(e);
            } catch (const std::exception& x) {
                Messages << QString::fromUtf8(x.what());
            }
        });
    }
    ~SeenErrors() { SetApplicationExceptionHandler(Previous); }
};

QString Local(int port, const char* path)
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(QLatin1String(path));
}

} // namespace

TEST(HttpSplitURL, SplitsEveryForm)
{
    struct Case {
        const char* Url;
        const char *Proto, *User, *Pass, *Host, *Port, *Path;
    };
    const Case cases[] = {
        {"", "", "", "", "", "", ""},
        {"http://www.example.com/index.html", "http", "", "", "www.example.com", "", "/index.html"},
        {"http://user:secret@host:8080/a/b?c=/d", "http", "user", "secret", "host", "8080", "/a/b?c=/d"},
        {"ftp://user@host", "ftp", "user", "", "host", "", ""},
        {"http://user:pw@host/x", "http", "user", "pw", "host", "", "/x"},
        {"host:81/p", "", "", "", "host", "81", "/p"},
        {"host", "", "", "", "host", "", ""},
        {"/only/a/path", "http", "", "", "", "", "/only/a/path"},
        {"//host/x", "http", "", "", "", "", "/host/x"},
        {"http:/x", "http", "", "", "", "", "/x"},
        {"HTTP:abc/def", "http", "", "", "", "", "abc/def"},
        {"http:/", "http", "", "", "", "", ""},
        {"mailto:someone@example.com", "mailto", "someone", "", "example.com", "", ""},
        {"host:8080", "", "", "", "host", "8080", ""},
    };
    for (const Case& c : cases) {
        const TUrlParts p = SplitURL(QLatin1String(c.Url));
        SCOPED_TRACE(c.Url);
        EXPECT_EQ(p.Proto, QLatin1String(c.Proto));
        EXPECT_EQ(p.User, QLatin1String(c.User));
        EXPECT_EQ(p.Pass, QLatin1String(c.Pass));
        EXPECT_EQ(p.Host, QLatin1String(c.Host));
        EXPECT_EQ(p.Port, QLatin1String(c.Port));
        EXPECT_EQ(p.Path, QLatin1String(c.Path));
    }
}

TEST(HttpDocumentName, FollowsThePath)
{
    EXPECT_EQ(DocumentNameFromPath(QString()), QStringLiteral("document.htm"));
    EXPECT_EQ(DocumentNameFromPath(QStringLiteral("/")), QStringLiteral("document.htm"));
    EXPECT_EQ(DocumentNameFromPath(QStringLiteral("/dl/setup.exe")), QStringLiteral("setup.exe"));
    EXPECT_EQ(DocumentNameFromPath(QStringLiteral("/dl/folder/")), QStringLiteral("folder"));
    EXPECT_EQ(DocumentNameFromPath(QStringLiteral("/get.cgi?file=a.zip")), QStringLiteral("get.cgi"));
    EXPECT_EQ(DocumentNameFromPath(QStringLiteral("/") + QString(300, QLatin1Char('n'))), QString(255, QLatin1Char('n')));

    EXPECT_EQ(DocumentNameForContent(QStringLiteral("setup.exe"), QStringLiteral("text/html")), QStringLiteral("setup.htm"));
    EXPECT_EQ(DocumentNameForContent(QStringLiteral("SETUP.EXE"), QStringLiteral("text/html")), QStringLiteral("SETUP.htm"));
    EXPECT_EQ(DocumentNameForContent(QStringLiteral("setup.exe"), QStringLiteral("application/octet-stream")),
              QStringLiteral("setup.exe"));
    EXPECT_EQ(DocumentNameForContent(QStringLiteral("page.html"), QStringLiteral("text/html")), QStringLiteral("page.html"));
}

TEST(HttpHelpers, Base64DateAndNumbers)
{
    EXPECT_EQ(Base64Encode("user:secret"), QByteArray("dXNlcjpzZWNyZXQ="));
    EXPECT_EQ(Base64Encode("a"), QByteArray("YQ=="));
    EXPECT_EQ(Base64Encode("ab"), QByteArray("YWI="));
    EXPECT_EQ(Base64Encode("abc"), QByteArray("YWJj"));
    EXPECT_EQ(Base64Encode(QByteArray("\xff\xfe\x00", 3)), QByteArray("//4A"));
    EXPECT_EQ(Base64Encode(QByteArray()), QByteArray());

    // 1 January 2000 (a Saturday) is day 36526; half a day is noon.
    EXPECT_EQ(HttpDateText(36526.5), QStringLiteral("Sat, 01 Jan 2000 12:00:00"));
    EXPECT_EQ(HttpDateText(36528.0 + (13 * 3600 + 5 * 60 + 9) / 86400.0), QStringLiteral("Mon, 03 Jan 2000 13:05:09"));

    EXPECT_EQ(HttpHeaderNumber(QStringLiteral("123")), 123);
    EXPECT_EQ(HttpHeaderNumber(QStringLiteral("  42")), 42);
    EXPECT_EQ(HttpHeaderNumber(QStringLiteral("-5")), -5);
    EXPECT_EQ(HttpHeaderNumber(QStringLiteral("5000000000")), 5000000000LL);
    for (const char* bad : {"", "abc", "12a", "1 2", "-", "99999999999999999999999"})
        EXPECT_THROW(HttpHeaderNumber(QLatin1String(bad)), Exception) << bad;
}

TEST(HttpGet, SendsThreeLinesAndReportsEveryStepInOrder)
{
    ScriptedServer server({[](ServerConnection& c) {
        c.ReadRequest();
        c.Send(Ok("hello world"));
    }});
    Client client;
    ASSERT_TRUE(client.Get(Local(server.Port(), "/index.html")));

    ASSERT_EQ(server.Requests().size(), 1);
    EXPECT_EQ(server.Requests()[0], QByteArray("GET /index.html HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n"));
    EXPECT_EQ(client.Commands, (std::vector<QString>{QStringLiteral("GET /index.html HTTP/1.0"),
                                                     QStringLiteral("Host: 127.0.0.1"), QString()}));
    const std::vector<std::string> expected{
        "State 1", "State 3", "State 4", "State 2", "SessionConnected", "State 5",
        "RequestHeaderBegin", "Command", "Command", "RequestHeaderEnd", "Command",
        "HeaderBegin", "HeaderData", "HeaderData", "State 6", "HeaderEnd",
        "DocBegin", "DocData", "DocEnd", "State 0", "RequestDone"};
    EXPECT_EQ(client.Events, expected);
    EXPECT_EQ(client.Cli.StatusCode(), 200);
    EXPECT_EQ(client.Cli.ReasonPhrase(), QStringLiteral("OK"));
    EXPECT_EQ(client.Body.data(), QByteArray("hello world"));
    EXPECT_EQ(client.Cli.ReceivedCount(), 11);
    EXPECT_EQ(client.Cli.ContentType(), QStringLiteral("text/plain"));
    EXPECT_EQ(client.Cli.DocumentName(), QStringLiteral("index.html"));
    EXPECT_EQ(client.Cli.ConnectPort(), QString::number(server.Port()));
    EXPECT_EQ(client.DoneType, httpGET);
    EXPECT_EQ(client.DoneError, 0);
    EXPECT_EQ(client.Cli.ReceivedHeaders(),
              (QStringList{QStringLiteral("HTTP/1.0 200 OK"), QStringLiteral("Content-Type: text/plain")}));
}

TEST(HttpGet, BusyClientRefusesASecondRequestAndANewOneMayStartFromDone)
{
    ScriptedServer server(
        {[](ServerConnection& c) {
            c.ReadRequest();
            c.Send(Ok("first"));
        }},
        true);
    Client client;
    client.Cli.SetURL(Local(server.Port(), "/a"));
    client.Cli.StartGet();
    try {
        client.Cli.StartGet();
        ADD_FAILURE() << "a busy client must refuse";
    } catch (const EHttpException& e) {
        EXPECT_EQ(e.ErrorCode(), 1);
        EXPECT_EQ(e.Message(), QStringLiteral("HTTP component is busy"));
    }
    try {
        client.Cli.StartPost();
        ADD_FAILURE() << "a busy client must refuse";
    } catch (const EHttpException& e) {
        EXPECT_EQ(e.ErrorCode(), 1);
    }
    bool restarted = false;
    client.AfterDone = [&] {
        if (restarted)
            return;
        restarted = true;
        client.Cli.SetURL(Local(server.Port(), "/b"));
        client.Cli.StartGet();
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.Done == 2; }, WaitGuardMs));
    EXPECT_EQ(server.Requests().size(), 2);
    EXPECT_EQ(client.Body.data(), QByteArray("firstfirst"));

    THttpCli idle;
    try {
        idle.StartPost();
        ADD_FAILURE() << "a POST needs something to send";
    } catch (const EHttpException& e) {
        EXPECT_EQ(e.ErrorCode(), 2);
        EXPECT_EQ(e.Message(), QStringLiteral("HTTP component has nothing to post"));
    }
    EXPECT_EQ(idle.State(), httpReady);
}

TEST(HttpGet, ProxyGetsTheAbsoluteUrl)
{
    ScriptedServer server(
        {[](ServerConnection& c) {
            c.ReadRequest();
            c.Send(Ok("via proxy"));
        }},
        true);
    Client client;
    client.Cli.SetProxy(QStringLiteral("127.0.0.1:%1").arg(server.Port()));
    client.Cli.SetProxyPort(QStringLiteral("1")); // not used: the proxy names its port
    ASSERT_TRUE(client.Get(QStringLiteral("http://www.example.com:8080/dir/page.html")));
    EXPECT_EQ(client.Cli.StatusCode(), 200);

    // A bare proxy host goes to ProxyPort.
    client.Cli.SetProxy(QStringLiteral("127.0.0.1"));
    client.Cli.SetProxyPort(QString::number(server.Port()));
    ASSERT_TRUE(client.Get(QStringLiteral("www.example.org/x.txt")));

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0], QByteArray("GET http://www.example.com/dir/page.html HTTP/1.0\r\nHost: www.example.com\r\n\r\n"));
    EXPECT_EQ(requests[1], QByteArray("GET http://www.example.org/x.txt HTTP/1.0\r\nHost: www.example.org\r\n\r\n"));
    EXPECT_EQ(client.Body.data(), QByteArray("via proxyvia proxy"));
}

TEST(HttpGet, UserInformationAddsAuthorizationThatStaysForLaterUrls)
{
    ScriptedServer server(
        {[](ServerConnection& c) {
            c.ReadRequest();
            c.Send("HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"x\"\r\n\r\n");
            c.WaitPeerClose();
        },
         [](ServerConnection& c) {
             c.ReadRequest();
             c.Send(Ok("in"));
         }});
    Client client;
    ASSERT_TRUE(client.Get(QStringLiteral("http://user:secret@127.0.0.1:%1/private").arg(server.Port())));
    EXPECT_EQ(client.Cli.StatusCode(), 401);
    EXPECT_TRUE(client.Cli.AuthenticateHeaders().isEmpty()); // closed right after the status line
    EXPECT_EQ(client.Cli.Username(), QStringLiteral("user"));
    EXPECT_EQ(client.Cli.Password(), QStringLiteral("secret"));
    ASSERT_TRUE(client.Get(Local(server.Port(), "/public")));
    EXPECT_EQ(client.Cli.StatusCode(), 200);

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0], QByteArray("GET /private HTTP/1.0\r\nHost: 127.0.0.1\r\n"
                                      "Authorization: Basic dXNlcjpzZWNyZXQ=\r\n\r\n"));
    EXPECT_EQ(requests[1], QByteArray("GET /public HTTP/1.0\r\nHost: 127.0.0.1\r\n"
                                      "Authorization: Basic dXNlcjpzZWNyZXQ=\r\n\r\n"));
}

TEST(HttpGet, OptionalHeadersInTheirOrder)
{
    ScriptedServer server({[](ServerConnection& c) {
        c.ReadRequest();
        c.Send(Ok("x"));
    }});
    Client client;
    client.Cli.SetSender(QStringLiteral("me@example.com"));
    client.Cli.SetReference(QStringLiteral("http://ref/"));
    client.Cli.SetAgent(QStringLiteral("Tonewright"));
    client.Cli.SetNoCache(true);
    client.Cli.SetModifiedSince(36526.5);
    client.Cli.SetCookie(QStringLiteral("a=b"));
    client.Cli.SetProxyUsername(QStringLiteral("p")); // no proxy: not sent
    ASSERT_TRUE(client.Get(Local(server.Port(), "")));
    ASSERT_EQ(server.Requests().size(), 1);
    EXPECT_EQ(server.Requests()[0], QByteArray("GET / HTTP/1.0\r\nFrom: me@example.com\r\nReferer: http://ref/\r\n"
                                               "User-Agent: Tonewright\r\nHost: 127.0.0.1\r\nPragma: no-cache\r\n"
                                               "If-Modified-Since: Sat, 01 Jan 2000 12:00:00 GMT\r\n"
                                               "Cookie: a=b\r\n\r\n"));
    EXPECT_EQ(client.Cli.DocumentName(), QStringLiteral("document.htm"));
}

TEST(HttpResponse, StatusLinesHeadersAndLengthsThatStay)
{
    ScriptedServer server({
        [](ServerConnection& c) {
            c.ReadRequest();
            c.Send("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Type: TEXT/HTML\r\n"
                   "WWW-Authenticate: Basic realm=\"r\"\r\n\r\nabcde");
        },
        [](ServerConnection& c) {
            c.ReadRequest();
            c.Send("HTTP/1.0 203 Partial Info\r\n\r\nxyz"); // no length: the last one stays
        },
        [](ServerConnection& c) {
            c.ReadRequest();
            c.Send("HTTP/1.0 200 OK\r\nContent-Length:123\r\n\r\n"); // no blank after the colon
        },
    });
    Client client;
    ASSERT_TRUE(client.Get(Local(server.Port(), "/dl/setup.exe")));
    EXPECT_EQ(client.Cli.StatusCode(), 200);
    EXPECT_EQ(client.Cli.ReasonPhrase(), QStringLiteral("OK"));
    EXPECT_EQ(client.Cli.ContentLength(), 5);
    EXPECT_EQ(client.Cli.ContentType(), QStringLiteral("text/html"));
    EXPECT_EQ(client.Cli.DocumentName(), QStringLiteral("setup.htm")); // an HTML page is no program
    EXPECT_EQ(client.Cli.AuthenticateHeaders(), QStringList{QStringLiteral("Basic realm=\"r\"")});

    ASSERT_TRUE(client.Get(Local(server.Port(), "/b")));
    EXPECT_EQ(client.Cli.StatusCode(), 203);
    EXPECT_EQ(client.Cli.ReasonPhrase(), QStringLiteral("Partial Info"));
    EXPECT_EQ(client.Cli.ContentLength(), 5);
    EXPECT_EQ(client.Cli.ReceivedCount(), 3);

    ASSERT_TRUE(client.Get(Local(server.Port(), "/c")));
    EXPECT_EQ(client.Cli.ContentLength(), 23);
    EXPECT_EQ(client.Cli.ReceivedCount(), 0);
    EXPECT_EQ(client.Count("DocEnd"), 2); // not for the response without a body
}

TEST(HttpResponse, ErrorStatusClosesAtOnce)
{
    std::atomic<bool> clientClosed{false};
    ScriptedServer server({[&](ServerConnection& c) {
        c.ReadRequest();
        c.Send("HTTP/1.0 404 Not Found\r\nServer: test\r\n");
        clientClosed = c.WaitPeerClose(); // the server keeps the connection open
    }});
    Client client;
    ASSERT_TRUE(client.Get(Local(server.Port(), "/missing")));
    EXPECT_EQ(client.Cli.StatusCode(), 404);
    EXPECT_EQ(client.Cli.ReasonPhrase(), QStringLiteral("Not Found"));
    EXPECT_EQ(client.DoneError, 0);
    EXPECT_EQ(client.Count("HeaderEnd"), 0);
    EXPECT_EQ(client.Cli.ReceivedHeaders(), QStringList{QStringLiteral("HTTP/1.0 404 Not Found")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.ScriptsDone(); }, WaitGuardMs));
    EXPECT_TRUE(clientClosed.load());
}

TEST(HttpResponse, HtmlWithoutAHeaderIsTheBodyUnchanged)
{
    const QByteArray page = "<Html><head>\r\n<META HTTP-EQUIV=\"tw-version\" CONTENT=\"1.3.0\">\n</head></html>\r\n";
    ScriptedServer server({[&](ServerConnection& c) {
        c.ReadRequest();
        c.Send(page);
    }});
    Client client;
    ASSERT_TRUE(client.Get(Local(server.Port(), "/info.htm")));
    EXPECT_EQ(client.Cli.StatusCode(), 0);
    EXPECT_EQ(client.Cli.ContentType(), QStringLiteral("text/html"));
    EXPECT_EQ(client.Body.data(), page);
    EXPECT_EQ(client.Cli.ReceivedCount(), page.size());
    EXPECT_EQ(client.Count("HeaderEnd"), 1);
    EXPECT_EQ(client.Count("DocEnd"), 1);
}

TEST(HttpRelocation, ToAPathOnTheSameServer)
{
    ScriptedServer server({
        [](ServerConnection& c) {
            c.ReadRequest();
            c.Send("HTTP/1.0 302 Found\r\nLocation: /new/place.html\r\n\r\nmoved");
        },
        [](ServerConnection& c) {
            c.ReadRequest();
            c.Send(Ok("arrived"));
        },
    });
    Client client;
    ASSERT_TRUE(client.Get(Local(server.Port(), "/old.html")));
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[1], QByteArray("GET /new/place.html HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n"));
    EXPECT_EQ(client.Cli.StatusCode(), 200);
    EXPECT_EQ(client.Body.data(), QByteArray("arrived")); // the redirect's own body is not kept
    EXPECT_EQ(client.Count("LocationChange"), 1);
    EXPECT_EQ(client.Count("RequestDone"), 1);
    const auto location = std::find(client.Events.begin(), client.Events.end(), "LocationChange");
    const auto secondConnect = std::find(location, client.Events.end(), "SessionConnected");
    EXPECT_NE(secondConnect, client.Events.end());
}

TEST(HttpRelocation, ToAnotherHostKeepsThePort)
{
    ScriptedServer server({
        [](ServerConnection& c) {
            c.ReadRequest();
            c.Send("HTTP/1.0 301 Moved\r\nLocation: http://localhost/other.html\r\n\r\n");
        },
        [](ServerConnection& c) {
            c.ReadRequest();
            c.Send(Ok("other"));
        },
    });
    Client client;
    ASSERT_TRUE(client.Get(Local(server.Port(), "/first.html")));
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[1], QByteArray("GET /other.html HTTP/1.0\r\nHost: localhost\r\n\r\n"));
    EXPECT_EQ(client.Cli.ConnectHost(), QStringLiteral("localhost"));
    EXPECT_EQ(client.Cli.ConnectPort(), QString::number(server.Port()));
    EXPECT_EQ(client.Body.data(), QByteArray("other"));
}

TEST(HttpRelocation, ALoopEndsAtTheBound)
{
    ScriptedServer server(
        {[](ServerConnection& c) {
            c.ReadRequest();
            c.Send("HTTP/1.0 302 Found\r\nLocation: /loop\r\n\r\n");
        }},
        true);
    Client client;
    ASSERT_TRUE(client.Get(Local(server.Port(), "/loop"), 60000));
    EXPECT_EQ(client.Cli.StatusCode(), 404);
    EXPECT_EQ(client.Cli.ReasonPhrase(), QStringLiteral("Too many redirections"));
    EXPECT_EQ(client.Count("LocationChange"), THttpCli::MaxRelocations);
    EXPECT_EQ(client.Count("RequestDone"), 1);
    EXPECT_EQ(server.Requests().size(), THttpCli::MaxRelocations + 1);

    // The bound counts per request: the next request may follow relocations again.
    client.Events.clear();
    ASSERT_TRUE(client.Get(Local(server.Port(), "/loop"), 60000));
    EXPECT_EQ(client.Count("LocationChange"), THttpCli::MaxRelocations);
}

TEST(HttpAbort, WhileLookingUpEndsWithoutWaitingForTheSocket)
{
    ScriptedServer server({});
    Client client;
    client.Cli.SetURL(QStringLiteral("http://localhost:%1/x").arg(server.Port()));
    client.Cli.StartGet();
    EXPECT_EQ(client.Cli.State(), httpDnsLookup);
    client.Cli.Abort();
    EXPECT_EQ(client.Done, 0); // reported later, not from inside Abort
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.Done == 1; }, WaitGuardMs));
    EXPECT_EQ(client.Cli.StatusCode(), 404);
    EXPECT_EQ(client.Cli.ReasonPhrase(), QStringLiteral("Connection aborted on request"));
    EXPECT_EQ(client.DoneError, 3);
    EXPECT_EQ(client.Cli.RequestDoneError(), 3);
    QTest::qWait(200);
    EXPECT_EQ(client.Done, 1);
    EXPECT_EQ(server.Accepted(), 0);
    EXPECT_EQ(client.Count("SessionConnected"), 0);

    client.Cli.Abort(); // ready: nothing happens
    QTest::qWait(50);
    EXPECT_EQ(client.Done, 1);
}

TEST(HttpAbort, WhileReceivingClosesAndEnds)
{
    std::atomic<bool> clientClosed{false};
    ScriptedServer server({[&](ServerConnection& c) {
        c.ReadRequest();
        c.Send(Ok(QByteArray(1000, 'b')));
        clientClosed = c.WaitPeerClose();
    }});
    Client client;
    client.Cli.OnDocData = [&](QObject*, const char*, int) { client.Cli.Abort(); };
    ASSERT_TRUE(client.Get(Local(server.Port(), "/big")));
    EXPECT_EQ(client.Cli.StatusCode(), 404);
    EXPECT_EQ(client.Cli.ReasonPhrase(), QStringLiteral("Connection aborted on request"));
    EXPECT_EQ(client.DoneError, 3);
    EXPECT_EQ(client.Done, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.ScriptsDone(); }, WaitGuardMs));
    EXPECT_TRUE(clientClosed.load());
}

TEST(HttpAbort, WhileConnectingAndDestroyingMidRequest)
{
    ScriptedServer server({[](ServerConnection& c) { c.WaitPeerClose(); }}, true);
    Client client;
    client.Cli.SetURL(Local(server.Port(), "/x"));
    client.Cli.StartGet(); // a numeric host: looked up at once, now connecting
    EXPECT_EQ(client.Cli.State(), httpDnsLookupDone);
    client.Cli.Abort();
    EXPECT_EQ(client.Done, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.Done == 1; }, WaitGuardMs));
    EXPECT_EQ(client.Cli.ReasonPhrase(), QStringLiteral("Connection aborted on request"));
    EXPECT_EQ(client.Count("SessionConnected"), 0);

    // A client destroyed in the middle of a request raises nothing and leaves no socket open.
    std::atomic<int> closedSeen{0};
    ScriptedServer silent({[&](ServerConnection& c) {
        if (c.WaitPeerClose())
            ++closedSeen;
    }});
    auto doomed = std::make_unique<THttpCli>();
    int events = 0;
    doomed->OnRequestDone = [&](QObject*, THttpRequest, std::uint16_t) { ++events; };
    doomed->OnStateChange = [&](QObject*) { ++events; };
    doomed->SetURL(Local(silent.Port(), "/y"));
    doomed->StartGet();
    ASSERT_TRUE(QTest::qWaitFor([&] { return doomed->State() == httpWaitingHeader; }, WaitGuardMs));
    events = 0;
    doomed.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return closedSeen.load() >= 1; }, WaitGuardMs));
    QTest::qWait(50);
    EXPECT_EQ(events, 0);
}

TEST(HttpTimeout, ASilentServerEndsTheRequest)
{
    std::atomic<bool> clientClosed{false};
    ScriptedServer server({[&](ServerConnection& c) {
        clientClosed = c.WaitPeerClose(); // accepts, reads, says nothing
    }});
    Client client;
    client.Cli.SetTimeout(1);
    ASSERT_TRUE(client.Get(Local(server.Port(), "/silent")));
    EXPECT_EQ(client.Cli.StatusCode(), 404);
    EXPECT_EQ(client.Cli.ReasonPhrase(), QStringLiteral("Connection timed out"));
    EXPECT_EQ(client.DoneError, WSAETIMEDOUT);
    EXPECT_EQ(client.Done, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.ScriptsDone(); }, WaitGuardMs));
    EXPECT_TRUE(clientClosed.load());
}

TEST(HttpBody, ManySmallReadsAndOneLargeRead)
{
    QByteArray small;
    for (int i = 0; i < 3000; ++i)
        small += static_cast<char>('a' + i % 26);
    QByteArray large(3 * 1024 * 1024, '\0');
    for (int i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>((i * 31) >> 3);
    ScriptedServer server({
        [&](ServerConnection& c) {
            c.ReadRequest();
            c.SendInPieces(Ok(small), 37);
        },
        [&](ServerConnection& c) {
            c.ReadRequest();
            c.Send(Ok(large));
        },
    });
    Client client;
    int blocks = 0;
    qint64 delivered = 0;
    client.Cli.OnDocData = [&](QObject*, const char*, int len) {
        ++blocks;
        delivered += len;
        EXPECT_LE(len, THttpCli::ReceiveBufferSize);
    };
    ASSERT_TRUE(client.Get(Local(server.Port(), "/small")));
    EXPECT_EQ(client.Body.data(), small);
    EXPECT_EQ(client.Cli.ReceivedCount(), small.size());
    EXPECT_EQ(delivered, small.size());
    EXPECT_EQ(client.Count("DocBegin"), 1);
    EXPECT_EQ(client.Count("DocEnd"), 1);

    client.Body.buffer().clear();
    client.Body.seek(0);
    delivered = 0;
    ASSERT_TRUE(client.Get(Local(server.Port(), "/large")));
    EXPECT_TRUE(client.Body.data() == large);
    EXPECT_EQ(client.Cli.ReceivedCount(), large.size());
    EXPECT_EQ(delivered, large.size());
}

TEST(HttpConnect, RefusedAndUnresolvable)
{
    int holder = -1;
    const int port = RefusingPort(&holder);
    Client client;
    ASSERT_TRUE(client.Get(Local(port, "/")));
    EXPECT_EQ(client.Cli.StatusCode(), 404);
    EXPECT_EQ(client.Cli.ReasonPhrase(), QStringLiteral("Connection refused (Error #10061)"));
    EXPECT_EQ(client.DoneError, 0);
    EXPECT_EQ(client.Done, 1);
    ::close(holder);

    ASSERT_TRUE(client.Get(QStringLiteral("http://%1/").arg(UnresolvableHost())));
    EXPECT_EQ(client.Cli.StatusCode(), 404);
    EXPECT_EQ(client.Cli.ReasonPhrase(), QStringLiteral("can't resolve hostname to IP address"));

    // No host at all ends the same way, reported like every other end.
    ASSERT_TRUE(client.Get(QString()));
    EXPECT_EQ(client.Cli.ReasonPhrase(), QStringLiteral("can't resolve hostname to IP address"));
    ASSERT_TRUE(client.Get(QStringLiteral("http://127.0.0.1:99999/")));
    EXPECT_EQ(client.Cli.StatusCode(), 404);
    EXPECT_TRUE(client.Cli.ReasonPhrase().startsWith(QStringLiteral("can't connect: "))) << client.Cli.ReasonPhrase().toStdString();
    EXPECT_EQ(client.Cli.State(), httpReady);
}

TEST(HttpMalformed, BrokenNumbersAndOverlongLinesEndWhenTheServerCloses)
{
    QByteArray junk(20000, 'j');
    ScriptedServer server({
        [](ServerConnection& c) {
            c.ReadRequest();
            c.Send("HTTP/1.0 2x0 Odd\r\nContent-Type: text/plain\r\n\r\nbody");
        },
        [](ServerConnection& c) {
            c.ReadRequest();
            c.Send("HTTP/1.0 200 OK\r\nContent-Length: lots\r\nContent-Type: text/plain\r\n\r\nbody");
        },
        [&](ServerConnection& c) {
            c.ReadRequest();
            c.Send("HTTP/1.0 200 OK\r\nX-Long: " + junk + "\r\n\r\nbody");
            c.Send(junk); // more than the buffer, still read and dropped
        },
    });
    Client client;
    ASSERT_TRUE(client.Get(Local(server.Port(), "/1")));
    EXPECT_EQ(client.Cli.StatusCode(), 404);
    EXPECT_EQ(client.Cli.ReasonPhrase(), QStringLiteral("The server's response has no valid status line"));
    EXPECT_EQ(client.Cli.State(), httpReady);

    // An unreadable length is no length: the body is what arrives until the server closes.
    ASSERT_TRUE(client.Get(Local(server.Port(), "/2")));
    EXPECT_EQ(client.Cli.StatusCode(), 200);
    EXPECT_EQ(client.Body.data(), QByteArray("body"));

    ASSERT_TRUE(client.Get(Local(server.Port(), "/3")));
    EXPECT_EQ(client.Cli.StatusCode(), 404);
    EXPECT_EQ(client.Cli.ReasonPhrase(), QStringLiteral("Header line too long"));
    EXPECT_EQ(client.Cli.ReceivedCount(), 0);
    EXPECT_EQ(client.Done, 3);
}

TEST(HttpPost, SendsTheStreamInBlocks)
{
    QByteArray payload(20000, '\0');
    for (int i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<char>(i % 97);
    QByteArray header, body;
    ScriptedServer server({[&](ServerConnection& c) {
        header = c.ReadRequest();
        body = c.ReadBytes(20000);
        c.Send(Ok("thanks"));
    }});
    Client client;
    QBuffer source(&payload);
    source.open(QIODevice::ReadOnly);
    client.Cli.SetSendStream(&source);
    int sendBlocks = 0;
    client.Cli.OnSendBegin = [&](QObject*) { client.Events.push_back("SendBegin"); };
    client.Cli.OnSendData = [&](QObject*, const char*, int len) {
        ++sendBlocks;
        EXPECT_LE(len, THttpCli::SendBlockSize);
    };
    client.Cli.OnSendEnd = [&](QObject*) { client.Events.push_back("SendEnd"); };
    client.Cli.SetURL(Local(server.Port(), "/form"));
    client.Cli.StartPost();
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.Done == 1; }, WaitGuardMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.ScriptsDone(); }, WaitGuardMs));
    EXPECT_EQ(header, QByteArray("POST /form HTTP/1.0\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                                 "Host: 127.0.0.1\r\nContent-Length: 20000\r\n\r\n"));
    EXPECT_TRUE(body == payload);
    EXPECT_EQ(client.Cli.SentCount(), 20000);
    EXPECT_EQ(sendBlocks, 3);
    EXPECT_EQ(client.Count("SendEnd"), 1);
    EXPECT_EQ(client.DoneType, httpPOST);
    EXPECT_EQ(client.Body.data(), QByteArray("thanks"));
}

// The same responses over a socket double, cut into every chunk size from 1 byte up: the
// result must not depend on how the bytes arrive.
TEST(HttpChunking, ResultsDoNotDependOnHowTheResponseIsCut)
{
    const QByteArray responses[] = {
        "HTTP/1.1 200 OK\r\nContent-Length: 11\r\nContent-Type: Text/Plain\r\n\r\nhello\nworld",
        "HTTP/1.0 302 Found\nLocation: /next\n\n",
        "<HTML>\r\n<body>x</body>\r\n</HTML>\r\n",
        "HTTP/1.0 404 Not Found\r\nX: 1\r\n\r\nnever read",
        "HTTP/1.0 abc Bad\r\nContent-Length: 5\r\n\r\nbody",
        "HTTP/1.0 200 OK\r\nContent-Length: 5 \r\nContent-Type: text/plain\r\n\r\nabcde",
        "HTTP/1.0 200 OK\r\nContent-Length: 9\r\n\r\nshort",
        "HTTP/2 200 OK\r\n\r\nbody",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6;x=1\r\n world\r\n0\r\nT: 1\r\n\r\n",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6\r\n wor",
    };
    for (const QByteArray& response : responses) {
        SCOPED_TRACE(response.toStdString());
        const HttpDriveResult whole = DriveHttpResponse(response, response.size());
        EXPECT_TRUE(whole.Violations.isEmpty()) << whole.Violations.join(QStringLiteral("; ")).toStdString();
        for (int chunk = 1; chunk < response.size(); ++chunk) {
            const HttpDriveResult cut = DriveHttpResponse(response, chunk);
            SCOPED_TRACE(chunk);
            EXPECT_TRUE(cut.Violations.isEmpty()) << cut.Violations.join(QStringLiteral("; ")).toStdString();
            EXPECT_EQ(cut.StatusCode, whole.StatusCode);
            EXPECT_EQ(cut.ReasonPhrase, whole.ReasonPhrase);
            EXPECT_EQ(cut.ContentType, whole.ContentType);
            EXPECT_EQ(cut.Relocations, whole.Relocations);
            EXPECT_EQ(cut.Body, whole.Body);
            EXPECT_EQ(cut.ContentLength, whole.ContentLength);
            EXPECT_EQ(cut.ReceivedCount, whole.ReceivedCount);
        }
    }
    const HttpDriveResult relocated = DriveHttpResponse(
        {{HttpDriveStep::Data, responses[1]}, {HttpDriveStep::Data, "HTTP/1.0 200 OK\n\nsecond"}});
    EXPECT_EQ(relocated.Body, QByteArray("second"));
    EXPECT_EQ(relocated.Sent, QByteArray("GET /dir/setup.exe?v=1 HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n"
                                         "GET /next HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n"));
    EXPECT_EQ(DriveHttpResponse(responses[0], 3).Body, QByteArray("hello\nworld"));
    EXPECT_EQ(DriveHttpResponse(responses[2], 2).Body, responses[2]);
    const HttpDriveResult blank = DriveHttpResponse(responses[5], 1);
    EXPECT_EQ(blank.ContentLength, 5);
    EXPECT_EQ(blank.Body, QByteArray("abcde"));
    EXPECT_EQ(blank.StatusCode, 200);
    EXPECT_EQ(DriveHttpResponse(responses[6], 4).ReasonPhrase, QStringLiteral("Connection closed before the whole document arrived"));
    const HttpDriveResult chunked = DriveHttpResponse(responses[8], 1);
    EXPECT_EQ(chunked.StatusCode, 200);
    EXPECT_EQ(chunked.Body, QByteArray("hello world"));
    EXPECT_EQ(chunked.ReceivedCount, 11);
    const HttpDriveResult chunkedCut = DriveHttpResponse(responses[9], 7);
    EXPECT_EQ(chunkedCut.StatusCode, 404);
    EXPECT_EQ(chunkedCut.ReasonPhrase, THttpCli::ReasonTruncated);
}

TEST(HttpChunking, RelocationsThroughAProxy)
{
    struct Case {
        const char* Location;
        const char* RequestLine;
    };
    const Case cases[] = {
        {"/abs/path", "GET http://127.0.0.1/abs/path HTTP/1.0"},
        {"page.html", "GET http://127.0.0.1/dir/page.html HTTP/1.0"},
        {"http://127.0.0.1:8080", "GET http://127.0.0.1:8080/ HTTP/1.0"},
        {"http://other.example/x?y", "GET http://other.example/x?y HTTP/1.0"},
    };
    for (const Case& c : cases) {
        const QByteArray response = "HTTP/1.0 302 Found\r\nLocation: " + QByteArray(c.Location) + "\r\n\r\n";
        const HttpDriveResult r = DriveHttpResponse({{HttpDriveStep::Data, response}}, true);
        SCOPED_TRACE(c.Location);
        EXPECT_TRUE(r.Violations.isEmpty());
        const QList<QByteArray> requests = r.Sent.split('\n');
        ASSERT_GE(requests.size(), 4);
        EXPECT_EQ(requests[0], QByteArray("GET http://127.0.0.1/dir/setup.exe?v=1 HTTP/1.0\r"));
        EXPECT_EQ(requests[3], QByteArray(c.RequestLine) + '\r');
        EXPECT_EQ(r.Connects, 2);
    }
}

TEST(HttpChunking, AbortAtAnyPointEndsOnce)
{
    const QByteArray response = "HTTP/1.0 302 Found\r\nLocation: /a\r\n\r\nHTTP/1.0 200 OK\r\n\r\n0123456789";
    for (int at = 0; at <= response.size(); at += 3) {
        std::vector<HttpDriveStep> steps{{HttpDriveStep::Data, response.left(at)},
                                         {HttpDriveStep::Abort, {}},
                                         {HttpDriveStep::Data, response.mid(at)}};
        const HttpDriveResult r = DriveHttpResponse(steps);
        SCOPED_TRACE(at);
        EXPECT_TRUE(r.Violations.isEmpty()) << r.Violations.join(QStringLiteral("; ")).toStdString();
        EXPECT_EQ(r.Done, 1);
        EXPECT_EQ(r.StatusCode, 404);
        EXPECT_EQ(r.Error, 3);
    }
}

// Every way a response can end short of whole is a failure of the client's own (404 and a
// reason), never a success with part of the document.
TEST(HttpCutShort, EachCutEndsAsAFailure)
{
    ScriptedServer server({
        [](ServerConnection& c) { // shorter than its Content-Length
            c.ReadRequest();
            c.Send("HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n" + QByteArray(40, 'x'));
        },
        [](ServerConnection& c) { // reset in the middle of the body
            c.ReadRequest();
            c.Send(Ok(QByteArray(2000, 'y')));
            c.Reset();
        },
        [](ServerConnection& c) { // closed before the header's end
            c.ReadRequest();
            c.Send("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n");
        },
        [](ServerConnection& c) { // nothing at all
            c.ReadRequest();
        },
        [](ServerConnection& c) {
            c.ReadRequest();
            c.Send("HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nwhole");
        },
    });
    Client client;
    ASSERT_TRUE(client.Get(Local(server.Port(), "/short")));
    EXPECT_EQ(client.Cli.StatusCode(), 404);
    EXPECT_EQ(client.Cli.ReasonPhrase(), QStringLiteral("Connection closed before the whole document arrived"));
    EXPECT_EQ(client.Cli.ReceivedCount(), 40);

    ASSERT_TRUE(client.Get(Local(server.Port(), "/reset")));
    EXPECT_EQ(client.Cli.StatusCode(), 404);
    EXPECT_TRUE(client.Cli.ReasonPhrase().contains(QStringLiteral("Error #"))) << client.Cli.ReasonPhrase().toStdString();

    ASSERT_TRUE(client.Get(Local(server.Port(), "/header")));
    EXPECT_EQ(client.Cli.StatusCode(), 404);
    EXPECT_EQ(client.Cli.ReasonPhrase(), QStringLiteral("Connection closed before the whole document arrived"));

    ASSERT_TRUE(client.Get(Local(server.Port(), "/nothing")));
    EXPECT_EQ(client.Cli.StatusCode(), 404);
    EXPECT_EQ(client.Cli.ReasonPhrase(), QStringLiteral("Connection closed without a response"));

    ASSERT_TRUE(client.Get(Local(server.Port(), "/whole")));
    EXPECT_EQ(client.Cli.StatusCode(), 200);
    EXPECT_EQ(client.Cli.ReceivedCount(), 5);
    EXPECT_EQ(client.Done, 5);
}

TEST(HttpCutShort, AStreamThatCannotBeWrittenFailsTheRequest)
{
    ScriptedServer server({[](ServerConnection& c) {
        c.ReadRequest();
        c.Send(Ok(QByteArray(5000, 'z')));
        c.WaitPeerClose();
    }});
    Client client;
    QFile full(QStringLiteral("/dev/full")); // every write fails with a full disk
    ASSERT_TRUE(full.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    client.Cli.SetReceiveStream(&full);
    ASSERT_TRUE(client.Get(Local(server.Port(), "/file")));
    EXPECT_EQ(client.Cli.StatusCode(), 404);
    EXPECT_EQ(client.Cli.ReasonPhrase(), QStringLiteral("No space left on device"));
    EXPECT_EQ(client.Done, 1);
}

TEST(HttpResponse, ContentLengthWithBlanksAroundIsRead)
{
    ScriptedServer server({[](ServerConnection& c) {
        c.ReadRequest();
        c.Send("HTTP/1.0 200 OK\r\nContent-Length: 5 \r\nContent-Type: text/plain\r\n\r\nabcde");
    }});
    Client client;
    ASSERT_TRUE(client.Get(Local(server.Port(), "/blank")));
    EXPECT_EQ(client.Cli.StatusCode(), 200);
    EXPECT_EQ(client.Cli.ContentLength(), 5);
    EXPECT_EQ(client.Cli.ContentType(), QStringLiteral("text/plain"));
    EXPECT_EQ(client.Body.data(), QByteArray("abcde"));
}

TEST(HttpRelocation, PathlessAndRelativeLocationsResolveAgainstTheCurrentUrl)
{
    int port = 0;
    ScriptedServer server({
        [&](ServerConnection& c) {
            c.ReadRequest();
            c.Send("HTTP/1.0 301 Moved\r\nLocation: http://127.0.0.1:" + QByteArray::number(port) + "\r\n\r\n");
        },
        [](ServerConnection& c) {
            c.ReadRequest();
            c.Send("HTTP/1.0 302 Found\r\nLocation: dir/index.html\r\n\r\n");
        },
        [](ServerConnection& c) {
            c.ReadRequest();
            c.Send("HTTP/1.0 302 Found\r\nLocation: sub/page.html?a=1\r\n\r\n");
        },
        [](ServerConnection& c) {
            c.ReadRequest();
            c.Send(Ok("found"));
        },
    });
    port = server.Port();
    Client client;
    ASSERT_TRUE(client.Get(Local(server.Port(), "/start.html")));
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 4);
    EXPECT_EQ(requests[1], QByteArray("GET / HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n"));
    EXPECT_EQ(requests[2], QByteArray("GET /dir/index.html HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n"));
    EXPECT_EQ(requests[3], QByteArray("GET /dir/sub/page.html?a=1 HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n"));
    EXPECT_EQ(client.Cli.StatusCode(), 200);
    EXPECT_EQ(client.Body.data(), QByteArray("found"));
}

TEST(HttpAbort, FromTheStateChangeBeforeConnectingStopsTheRequest)
{
    for (const THttpState at : {httpNotConnected, httpDnsLookup, httpDnsLookupDone}) {
        ScriptedServer server({[](ServerConnection& c) {
            c.ReadRequest();
            c.Send(Ok("should not be asked"));
        }});
        Client client;
        client.Cli.OnStateChange = [&](QObject*) {
            if (client.Cli.State() == at)
                client.Cli.Abort();
        };
        ASSERT_TRUE(client.Get(Local(server.Port(), "/x")));
        QTest::qWait(100);
        SCOPED_TRACE(at);
        EXPECT_EQ(client.Done, 1);
        EXPECT_EQ(client.Cli.StatusCode(), 404);
        EXPECT_EQ(client.Cli.ReasonPhrase(), QStringLiteral("Connection aborted on request"));
        EXPECT_EQ(server.Accepted(), 0);
        EXPECT_EQ(client.Cli.CtrlSocket()->State(), wsClosed);
    }
}

TEST(HttpAbort, DestroyingTheClientInsideDocDataEndsCleanly)
{
    ScriptedServer server({[](ServerConnection& c) {
        c.ReadRequest();
        c.SendInPieces(Ok(QByteArray(3000, 'd')), 500);
    }});
    auto* cli = new THttpCli;
    QBuffer body;
    body.open(QIODevice::WriteOnly);
    cli->SetReceiveStream(&body);
    int blocks = 0;
    bool done = false;
    cli->OnDocData = [&](QObject*, const char*, int) {
        ++blocks;
        delete cli;
    };
    cli->OnRequestDone = [&](QObject*, THttpRequest, std::uint16_t) { done = true; };
    cli->SetURL(Local(server.Port(), "/doc"));
    cli->StartGet();
    ASSERT_TRUE(QTest::qWaitFor([&] { return blocks > 0; }, WaitGuardMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.ScriptsDone(); }, WaitGuardMs));
    QTest::qWait(50);
    EXPECT_EQ(blocks, 1);
    EXPECT_FALSE(done);
    EXPECT_EQ(body.data(), QByteArray()); // nothing written by a client that is gone
}

// Errors raised by the caller's event handlers reach the application's handler.
TEST(HttpEvents, HandlerErrorsReachTheApplicationHandler)
{
    SeenErrors errors;
    QStringList& seen = errors.Messages;
    ScriptedServer server({[](ServerConnection& c) {
                               c.ReadRequest();
                               c.Send(Ok("some body"));
                           },
                           [](ServerConnection& c) {
                               c.ReadRequest();
                               c.Send(Ok("some body"));
                               c.WaitPeerClose();
                           }});
    Client client;
    client.AfterDone = [&] { throw Exception(QStringLiteral("done failed")); };
    ASSERT_TRUE(client.Get(Local(server.Port(), "/a")));
    EXPECT_EQ(client.Cli.StatusCode(), 200);
    EXPECT_EQ(seen, QStringList{QStringLiteral("done failed")});

    // An error in OnDocData also ends the request with its message.
    client.AfterDone = nullptr;
    client.Cli.OnDocData = [](QObject*, const char*, int) { throw EHttpException(QStringLiteral("doc failed"), 7); };
    ASSERT_TRUE(client.Get(Local(server.Port(), "/b")));
    EXPECT_EQ(client.Cli.StatusCode(), 404);
    EXPECT_EQ(client.Cli.ReasonPhrase(), QStringLiteral("doc failed"));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("done failed"), QStringLiteral("doc failed")}));
}

// Responses whose framing or size the client must refuse: each ends as a failure with its reason,
// and nothing past a limit reaches the stream.
TEST(HttpLimits, FramingAndSizeFaultsFail)
{
    const QByteArray manyLines = [] {
        QByteArray h = "HTTP/1.0 200 OK\r\n";
        for (int i = 0; i < THttpCli::MaxHeaderLines + 1; ++i)
            h += "X-Line: " + QByteArray::number(i) + "\r\n";
        return h + "\r\nbody";
    }();
    const QByteArray bigHeader = "HTTP/1.0 200 OK\r\n" + QByteArray(20, 'x') + ": "
                                 + QByteArray(THttpCli::ReceiveBufferSize - 100, 'y') + "\r\n";
    QByteArray manyBig = "HTTP/1.0 200 OK\r\n";
    for (int i = 0; i < 9; ++i)
        manyBig += "X: " + QByteArray(THttpCli::ReceiveBufferSize - 100, 'y') + "\r\n";
    struct Case {
        QByteArray Response;
        qint64 MaxBody;
        QString Reason;
        QByteArray Body;
    } cases[] = {
        {"HTTP/1.0 200 OK\r\nContent-Length: 3\r\n\r\nabcdef", 0, THttpCli::ReasonBodyTooLong, "abc"},
        {"HTTP/1.0 200 OK\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabcd", 0, THttpCli::ReasonConflictingLength, ""},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nabc", 0, THttpCli::ReasonBadChunk, ""},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabcX\r\n0\r\n\r\n", 0, THttpCli::ReasonBadChunk, "abc"},
        {manyLines, 0, THttpCli::ReasonHeaderTooLarge, ""},
        {manyBig, 0, THttpCli::ReasonHeaderTooLarge, ""},
        {"HTTP/1.0 200 OK\r\nContent-Length: 11\r\n\r\n0123456789a", 10, THttpCli::ReasonBodyTooLarge.arg(10), ""},
        {"HTTP/1.0 200 OK\r\n\r\n0123456789abcdef", 10, THttpCli::ReasonBodyTooLarge.arg(10), ""},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nb\r\n0123456789a\r\n0\r\n\r\n", 10,
         THttpCli::ReasonBodyTooLarge.arg(10), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Response.left(80).toStdString());
        ScriptedServer server({[&](ServerConnection& conn) {
            conn.ReadRequest();
            conn.Send(c.Response);
            conn.WaitPeerClose();
        }});
        Client client;
        client.Cli.SetMaxBodySize(c.MaxBody);
        ASSERT_TRUE(client.Get(Local(server.Port(), "/")));
        EXPECT_EQ(client.Cli.StatusCode(), 404);
        EXPECT_FALSE(client.Cli.StatusFromServer());
        EXPECT_EQ(client.Cli.ReasonPhrase(), c.Reason);
        EXPECT_EQ(client.Body.data(), c.Body);
    }
    // Within the limits all is well, and the status is the server's.
    ScriptedServer fine({[](ServerConnection& conn) {
        conn.ReadRequest();
        conn.Send("HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\n0123456789");
    }});
    Client client;
    client.Cli.SetMaxBodySize(10);
    ASSERT_TRUE(client.Get(Local(fine.Port(), "/")));
    EXPECT_EQ(client.Cli.StatusCode(), 200);
    EXPECT_TRUE(client.Cli.StatusFromServer());
    EXPECT_EQ(client.Body.data(), QByteArray("0123456789"));
}

// A body that keeps coming as fast as the link allows: the event loop still runs between
// reads, so work posted at the first data (an Abort, as a Cancel button would) acts long before
// the server would stop on its own.
TEST(HttpAbort, AnEndlessFastBodyIsCancelledAtOnce)
{
    constexpr qint64 serverStopsAfter = 256LL * 1024 * 1024;
    ScriptedServer server({[&](ServerConnection& c) {
        c.ReadRequest();
        c.Send("HTTP/1.0 200 OK\r\n\r\n");
        const QByteArray block(64 * 1024, 'e');
        for (qint64 sent = 0; sent < serverStopsAfter; sent += block.size())
            c.Send(block);
    }});
    Client client;
    client.Cli.SetReceiveStream(nullptr);
    qint64 receivedAtAbort = -1;
    bool posted = false;
    client.Cli.OnDocData = [&](QObject*, const char*, int) {
        if (posted)
            return;
        posted = true;
        QMetaObject::invokeMethod(&client.Cli, [&] {
            receivedAtAbort = client.Cli.ReceivedCount();
            client.Cli.Abort();
        }, Qt::QueuedConnection);
    };
    ASSERT_TRUE(client.Get(Local(server.Port(), "/endless"), 60000));
    EXPECT_EQ(client.Cli.ReasonPhrase(), QStringLiteral("Connection aborted on request"));
    ASSERT_GT(receivedAtAbort, 0);
    // One turn of the loop reads a bounded amount; the whole stream would be 256 MiB.
    EXPECT_LE(receivedAtAbort, 2 * TWSocket::MaxReadPerTurn + THttpCli::ReceiveBufferSize);
}

// Errors thrown by handlers at any step end the request at once as a failure with their
// message and reach the application's handler; the client is ready for the next request.
TEST(HttpEvents, AHandlerErrorAtAnyStepEndsTheRequestAtOnce)
{
    SeenErrors errors;
    QStringList& seen = errors.Messages;
    ScriptedServer server({[](ServerConnection& c) {
                              c.ReadRequest();
                              c.Send(Ok("body"));
                          }},
                          true);
    struct Case {
        const char* Name;
        std::function<void(Client&)> Arm;
    } cases[] = {
        {"state NotConnected", [](Client& c) { c.Cli.OnStateChange = [&c](QObject*) { if (c.Cli.State() == httpNotConnected) throw Exception(QStringLiteral("boom")); }; }},
        {"state DnsLookup", [](Client& c) { c.Cli.OnStateChange = [&c](QObject*) { if (c.Cli.State() == httpDnsLookup) throw Exception(QStringLiteral("boom")); }; }},
        {"state DnsLookupDone", [](Client& c) { c.Cli.OnStateChange = [&c](QObject*) { if (c.Cli.State() == httpDnsLookupDone) throw Exception(QStringLiteral("boom")); }; }},
        {"state Connected", [](Client& c) { c.Cli.OnStateChange = [&c](QObject*) { if (c.Cli.State() == httpConnected) throw Exception(QStringLiteral("boom")); }; }},
        {"SessionConnected", [](Client& c) { c.Cli.OnSessionConnected = [](QObject*) { throw Exception(QStringLiteral("boom")); }; }},
        {"DocEnd", [](Client& c) { c.Cli.OnDocEnd = [](QObject*) { throw Exception(QStringLiteral("boom")); }; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        seen.clear();
        Client client;
        client.Cli.SetTimeout(20); // a hang would show as the guard below running out
        c.Arm(client);
        client.Cli.SetURL(Local(server.Port(), "/"));
        EXPECT_NO_THROW(client.Cli.StartGet());
        ASSERT_TRUE(QTest::qWaitFor([&] { return client.Done > 0; }, 3000));
        EXPECT_EQ(client.Cli.StatusCode(), 404);
        EXPECT_EQ(client.Cli.ReasonPhrase(), QStringLiteral("boom"));
        EXPECT_EQ(seen, QStringList{QStringLiteral("boom")});
        EXPECT_EQ(client.Cli.State(), httpReady);
    }
}

TEST(HttpAbort, DestroyingTheClientInsideOnCommandIsSafe)
{
    ScriptedServer server({[](ServerConnection& c) { c.WaitPeerClose(); }});
    auto* cli = new THttpCli;
    cli->OnCommand = [&](QObject*, QString&) {
        // The handler is the client's own member: nothing of it may be touched after the delete.
        THttpCli* dying = cli;
        cli = nullptr;
        delete dying;
    };
    cli->SetURL(Local(server.Port(), "/"));
    cli->StartGet();
    ASSERT_TRUE(QTest::qWaitFor([&] { return cli == nullptr; }, WaitGuardMs));
    QTest::qWait(50);
}
