#!/usr/bin/python3
"""Checks answers of the web selector against its OpenAPI description
(web/openapi.json), with Debian's python3-jsonschema.

    tests/web/openapi_check.py [--partial] OPENAPI_JSON ANSWERS_JSONL

ANSWERS_JSONL holds one answer a line, as web_api_test records them:
{"method", "path", "status", "content_type", "allow", "body"} (body: the text
of a JSON answer; absent for others). Every answer must be described: its
path and method (or the 404 and 405 answers of any other), its status, its
media type, and a JSON body must meet the schema. Unless --partial, the
answers must also cover every operation with a success and every error
status the API documents, so that an empty or partial record cannot pass.
The browser test imports Contract to check the answers it fetches itself.
"""

import copy
import json
import sys

import jsonschema

JSON_TYPES = ("application/json", "application/problem+json")
# The error statuses the answers must show at least once.
ERRORS_SEEN = {"400", "404", "405", "413", "415", "422"}


class ContractError(Exception):
    pass


class Contract:
    def __init__(self, path):
        with open(path, encoding="utf-8") as f:
            self.doc = json.load(f)
        if not str(self.doc.get("openapi", "")).startswith("3.1"):
            raise ContractError("not an OpenAPI 3.1 document")
        self.validators = {}
        # Every schema of the document is a valid JSON Schema (2020-12).
        for name, schema in self.doc["components"]["schemas"].items():
            try:
                jsonschema.Draft202012Validator.check_schema(self.resolved(schema))
            except jsonschema.SchemaError as error:
                raise ContractError(f"schema {name}: {error.message}") from error

    def target(self, reference):
        if not reference.startswith("#/"):
            raise ContractError("only references inside the document are used: " + reference)
        node = self.doc
        for part in reference[2:].split("/"):
            node = node[part]
        return node

    def resolved(self, node, depth=0):
        """The node with every $ref replaced by what it names (the document
        has no recursive schema)."""
        if depth > 32:
            raise ContractError("references nested too deeply")
        if isinstance(node, dict):
            if "$ref" in node:
                return self.resolved(copy.deepcopy(self.target(node["$ref"])), depth + 1)
            return {key: self.resolved(value, depth + 1) for key, value in node.items()}
        if isinstance(node, list):
            return [self.resolved(item, depth + 1) for item in node]
        return node

    def operations(self):
        for path, item in self.doc["paths"].items():
            for method in item:
                yield path, method

    def response_of(self, method, path, status):
        item = self.doc["paths"].get(path)
        if item is None:
            if status != 404:
                raise ContractError(f"{method} {path}: an unknown path must answer 404, not {status}")
            return self.resolved(self.doc["components"]["responses"]["NotFound"]), "404"
        operation = item.get("get" if method == "HEAD" else method.lower())
        if operation is None:
            if status != 405:
                raise ContractError(f"{method} {path}: a method the path does not take must answer 405, not {status}")
            return self.resolved(self.doc["components"]["responses"]["MethodNotAllowed"]), "405"
        response = operation["responses"].get(str(status))
        if response is None:
            raise ContractError(f"{method} {path}: status {status} is not described")
        return self.resolved(response), str(status)

    def check(self, method, path, status, content_type, body=None, allow=None):
        """Raises ContractError when the answer is not what the document
        describes; returns the key the answer covers."""
        known = path in self.doc["paths"]
        cache_key = (method if known else "", path if known else "", status)
        if cache_key not in self.validators:
            self.validators[cache_key] = self.response_of(method, path, status) + ({},)
        response, key, validators = self.validators[cache_key]
        media = (content_type or "").split(";")[0].strip().lower()
        content = response.get("content", {})
        if media not in content:
            raise ContractError(f"{method} {path} {status}: media type {media!r} is not described ({sorted(content)})")
        if status == 405 and not allow:
            raise ContractError(f"{method} {path} 405 without Allow")
        if media in JSON_TYPES and method != "HEAD":
            if body is None:
                raise ContractError(f"{method} {path} {status}: no body recorded")
            try:
                value = json.loads(body)
            except ValueError as error:
                raise ContractError(f"{method} {path} {status}: not JSON: {error}") from error
            if media not in validators:
                validators[media] = jsonschema.Draft202012Validator(content[media].get("schema", {}))
            validator = validators[media]
            errors = sorted(validator.iter_errors(value), key=lambda e: list(e.absolute_path))
            if errors:
                first = errors[0]
                where = "/".join(str(p) for p in first.absolute_path)
                raise ContractError(f"{method} {path} {status}: at /{where}: {first.message}"[:2000])
        return (path, method.lower(), key)


def main(argv):
    partial = len(argv) > 1 and argv[1] == "--partial"
    if partial:
        argv = argv[:1] + argv[2:]
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    contract = Contract(argv[1])
    seen = set()
    failures = []
    count = 0
    with open(argv[2], encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if not line.strip():
                continue
            answer = json.loads(line)
            count += 1
            try:
                seen.add(contract.check(answer["method"], answer["path"], answer["status"],
                                        answer.get("content_type"), answer.get("body"), answer.get("allow")))
            except ContractError as error:
                failures.append(f"answer {number}: {error}")
    statuses = {key for _, _, key in seen}
    if count == 0:
        failures.append("no answer to check")
    for path, method in [] if partial else contract.operations():
        if not any(p == path and m == method and k.startswith("2") for p, m, k in seen):
            failures.append(f"no successful answer of {method.upper()} {path} was checked")
    for status in [] if partial else sorted(ERRORS_SEEN - statuses):
        failures.append(f"no {status} answer was checked")
    for failure in failures[:50]:
        print(failure, file=sys.stderr)
    print(f"{count} answers checked against {argv[1]}: {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
