"""Writes the page: the template with the program's script inline, and the
script's SHA-256 in the page's content security policy, which allows that
one script and no other.

Usage: inline_script.py TEMPLATE SCRIPT OUTPUT
"""
import base64
import hashlib
import sys


def main():
    template_path, script_path, output_path = sys.argv[1:]
    with open(template_path, encoding='utf-8') as file:
        template = file.read()
    with open(script_path, encoding='utf-8') as file:
        script = file.read().strip()
    # Inside <script> the text ends at the first "</script"; "<!--" would
    # change how the parser reads it.
    lowered = script.lower()
    if '</script' in lowered or '<!--' in lowered:
        sys.exit('%s holds "</script" or "<!--" and cannot be inline' % script_path)
    digest = base64.b64encode(hashlib.sha256(script.encode('utf-8')).digest()).decode('ascii')
    page = template.replace('@SCRIPT_HASH@', digest).replace('@SCRIPT@', script)
    with open(output_path, 'w', encoding='utf-8', newline='\n') as file:
        file.write(page)


if __name__ == '__main__':
    main()
