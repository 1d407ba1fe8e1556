#!/usr/bin/python3
"""Size and speed of the page for web browsers, in one run of headless
Chromium (Debian's chromium and chromium-driver, python3-selenium).

Prints:
  - the size of all of the page's files together, and gzipped (each file by
    gzip -9, as a server would send it);
  - from navigation start to the first conversion possible (the page's
    "mmmil-ready" mark, set once the fields are shown, seeded and focused),
    against a bare page with two text inputs and the same styles
    (bench/web/bare.html, which sets the mark at the end of its body): the
    medians of ROUNDS loads of each, in turn, from a server on 127.0.0.1,
    with the HTTP cache and the service worker bypassed;
  - one keystroke converted and shown: the time of the page's input event,
    from the field's new text to both fields' texts in place, fitted and
    announced, measured with performance.now() over 1,000 keystrokes
    (whose resolution is 0.1 ms in a page that is not cross-origin
    isolated, so the mean is the figure to read).

Usage: bench/web/run.py SITE_DIR [ROUNDS]   (default 21)
"""
import base64
import gzip
import os
import shutil
import statistics
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tests', 'web'))
import test_page  # noqa: E402  the browser and server of the page's tests

MODULE_PREFIX = 'data:application/octet-stream;base64,'


def main():
    site = os.path.abspath(sys.argv[1])
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 21
    files = sorted(os.listdir(site))
    size = sum(os.path.getsize(os.path.join(site, name)) for name in files)
    zipped = 0
    for name in files:
        with open(os.path.join(site, name), 'rb') as file:
            zipped += len(gzip.compress(file.read(), 9, mtime=0))
    print('files: %s' % ' '.join(files))
    # The WebAssembly module, inside the page's script in base64.
    with open(os.path.join(site, 'index.html'), encoding='utf-8') as file:
        page = file.read()
    # "AGFzbQ" is the module's magic number, "\0asm", in base64.
    start = page.index(MODULE_PREFIX + 'AGFzbQ') + len(MODULE_PREFIX)
    module = base64.b64decode(page[start:page.index('"', start)])
    print('WebAssembly module: %d bytes, gzipped %d bytes' % (
        len(module), len(gzip.compress(module, 9, mtime=0))))
    print('total size: %d bytes (at most 102400), gzipped %d bytes (at most 40960)' % (size, zipped))

    root = tempfile.mkdtemp(prefix='mmmil-web-bench-')
    try:
        shutil.copytree(site, os.path.join(root, 'site'))
        shutil.copy(os.path.join(os.path.dirname(os.path.abspath(__file__)), 'bare.html'), root)
        test_page.SITE = root
        server = test_page.Server()
        browser = test_page.Browser('en-US')
        try:
            measure(browser, server.url, rounds)
        finally:
            browser.quit()
            server.stop()
    finally:
        shutil.rmtree(root, ignore_errors=True)


def ready_time(browser, url):
    browser.open(url)
    return browser.js("return performance.getEntriesByName('mmmil-ready')[0].startTime")


def measure(browser, url, rounds):
    driver = browser.driver
    driver.execute_cdp_cmd('Network.enable', {})
    driver.execute_cdp_cmd('Network.setCacheDisabled', {'cacheDisabled': True})
    driver.execute_cdp_cmd('Network.setBypassServiceWorker', {'bypass': True})
    page, bare = [], []
    ready_time(browser, url + 'site/')  # the browser's own first-use costs
    for _ in range(rounds):
        page.append(ready_time(browser, url + 'site/'))
        bare.append(ready_time(browser, url + 'bare.html'))
    page_ms, bare_ms = statistics.median(page), statistics.median(bare)
    print('navigation start to first conversion possible: page %.1f ms, bare page %.1f ms, '
          'ratio %.2f (at most 2), medians of %d loads each' % (page_ms, bare_ms, page_ms / bare_ms,
                                                                rounds))
    browser.open(url + 'site/')
    times = browser.js(
        'const field = Edit_mm;'
        'const typed = "12345.678e9-";'
        'const times = [];'
        'let text = "";'
        'for (let i = 0; i < 1000; ++i) {'
        '  text = text.length < 12 ? text + typed[i % typed.length] : "";'
        '  field.value = text;'
        '  const start = performance.now();'
        '  field.dispatchEvent(new Event("input"));'
        '  times.push(performance.now() - start);'
        '}'
        'return times;')
    times.sort()
    print('keystroke converted and shown: mean %.3f ms, median %.3f ms, 99th percentile %.3f ms, '
          'max %.3f ms (mean under 1 ms), over %d keystrokes' % (
              statistics.mean(times), statistics.median(times), times[989], times[-1], len(times)))


if __name__ == '__main__':
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    main()
