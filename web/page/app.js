// The selection page: builds the job form from /api/job-schema, tells a
// refused value beside its field as it is typed, runs /api/select and shows
// the result, the chart and the band table; the sheet comes from /api/sheet.
'use strict';

(function () {
  const form = document.getElementById('job');
  const sectionsBox = document.getElementById('sections');
  const statusBox = document.getElementById('status');
  const result = document.getElementById('result');
  let schema = null;
  const fields = new Map(); // name -> {entry, control, message}

  function element(tag, attributes, text) {
    const node = document.createElement(tag);
    for (const [key, value] of Object.entries(attributes || {})) node.setAttribute(key, value);
    if (text !== undefined) node.textContent = text;
    return node;
  }

  function say(text, problem) {
    statusBox.textContent = '';
    if (text) statusBox.appendChild(element('p', problem ? { class: 'problem' } : {}, text));
  }

  function buildField(entry, container) {
    const id = 'f-' + entry.name;
    const wrap = element('div', { class: 'field' + (entry.kind === 'flag' ? ' flag' : '') });
    const label = element('label', { for: id }, entry.label + (entry.limit && entry.limit.unit && !entry.units_field ? ' (' + entry.limit.unit + ')' : ''));
    let control;
    if (entry.kind === 'choice') {
      control = element('select', { id: id, name: entry.name });
      for (const value of entry.values) {
        const option = element('option', { value: value }, value.trim() === '' ? '(none)' : value);
        control.appendChild(option);
      }
      if (entry.default !== undefined) control.value = entry.default;
    } else if (entry.kind === 'flag') {
      control = element('input', { id: id, name: entry.name, type: 'checkbox' });
    } else {
      control = element('input', { id: id, name: entry.name, type: 'text', autocomplete: 'off' });
      if (entry.kind === 'whole') control.setAttribute('inputmode', 'numeric');
      if (entry.kind === 'decimal') control.setAttribute('inputmode', 'decimal');
      if (entry.limit && entry.limit.longest) control.setAttribute('maxlength', String(entry.limit.longest));
      if (entry.values) {
        const listId = 'l-' + entry.name;
        const list = element('datalist', { id: listId });
        for (const value of entry.values) list.appendChild(element('option', { value: value }));
        wrap.appendChild(list);
        control.setAttribute('list', listId);
      }
      if (entry.default !== undefined) control.value = entry.default;
    }
    const message = element('p', { class: 'msg', id: 'm-' + entry.name, 'aria-live': 'polite' });
    control.setAttribute('aria-describedby', message.id);
    if (entry.kind === 'flag') {
      wrap.appendChild(control);
      wrap.appendChild(label);
    } else {
      wrap.appendChild(label);
      wrap.appendChild(control);
    }
    wrap.appendChild(message);
    container.appendChild(wrap);
    fields.set(entry.name, { entry: entry, control: control, message: message, wrap: wrap });
  }

  function showMessage(name, text) {
    const field = fields.get(name);
    if (!field) return false;
    field.message.textContent = text || '';
    field.control.setAttribute('aria-invalid', text ? 'true' : 'false');
    return true;
  }

  // How many of the limit's unit one unit of the field's chosen unit is.
  function unitFactor(entry) {
    if (!entry.units_field) return 1;
    const unitsField = fields.get(entry.units_field);
    const chosen = unitsField.control.value;
    for (const unit of unitsField.entry.units || []) if (unit.name === chosen) return unit.factor;
    return 1;
  }

  // The window's rules a typed number meets before it is sent: digits only,
  // one period where the field takes decimals, within the table of limits.
  function check(name) {
    const field = fields.get(name);
    const entry = field.entry;
    if (entry.kind !== 'whole' && entry.kind !== 'decimal') return true;
    const text = field.control.value.trim();
    if (text === '') return showMessage(name, '') && true;
    const pattern = entry.kind === 'whole' ? /^\+?\d+$/ : /^\+?(\d+\.?\d*|\.\d+)$/;
    let refused = !pattern.test(text);
    if (!refused && entry.limit) {
      const value = Number(text) * unitFactor(entry);
      refused = !(value >= entry.limit.lowest && value <= entry.limit.highest);
    }
    showMessage(name, refused ? (entry.limit ? entry.limit.message : 'Please check this value.') : '');
    return !refused;
  }

  function valueOf(name) {
    const field = fields.get(name);
    if (!field || field.control.disabled) return undefined;
    if (field.entry.kind === 'flag') return field.control.checked;
    const text = field.control.value;
    if (field.entry.kind === 'choice') return text;
    return text === '' ? undefined : text;
  }

  // The windows open and close these boxes: the low speed only for a motor
  // of more than one speed, the typed diameter only with custom sizing.
  function updateOpenFields() {
    const single = fields.get('SpeedType').control.value === 'Single';
    const low = fields.get('SpeedRangeLow').control;
    low.disabled = single;
    if (single) { low.value = ''; showMessage('SpeedRangeLow', ''); }
    for (const side of [['CustomMotorShaft', 'MotorShaftText', 'MotorBore', 'MotorBoreUnits'],
                        ['CustomDriveShaft', 'DriveShaftText', 'DriveBore', 'DriveBoreUnits']]) {
      const custom = fields.get(side[0]).control.checked;
      fields.get(side[1]).control.disabled = custom;
      fields.get(side[2]).control.disabled = !custom;
      fields.get(side[3]).control.disabled = !custom;
      if (!custom) showMessage(side[2], '');
    }
  }

  function jobBody() {
    const job = {};
    for (const name of fields.keys()) {
      const value = valueOf(name);
      if (value !== undefined) job[name] = value;
    }
    // Fan speed OR drive ratio: the one typed last counts (see the input
    // handlers, which empty the other).
    return JSON.stringify(job);
  }

  async function post(path, body) {
    return fetch(path, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: body, credentials: 'omit' });
  }

  function clearResult() {
    result.hidden = true;
    document.getElementById('chart').textContent = '';
  }

  function fixed(value, decimals) {
    return value === null || value === undefined ? '' : Number(value).toFixed(decimals);
  }

  function showResult(answer) {
    document.getElementById('model').textContent = answer.model;
    const messages = document.getElementById('messages');
    messages.textContent = '';
    for (const message of answer.messages) messages.appendChild(element('li', {}, message.title + ': ' + message.text));
    const notes = document.getElementById('notes');
    notes.textContent = '';
    for (let i = 1; i <= 5; i++) {
      const note = answer.quote_fields['Note' + i];
      if (note) notes.appendChild(element('li', {}, note.replace(/^\s*\d+\.\s*/, '')));
    }
    const body = document.querySelector('#bands tbody');
    body.textContent = '';
    for (const band of answer.analysis.bands || []) {
      const row = element('tr');
      const cells = [band.harmonic + 'X', band.blades, fixed(band.low_rpm, 0) + ' – ' + fixed(band.high_rpm, 0),
                     fixed(band.fan_low_rpm, 1) + ' – ' + fixed(band.fan_high_rpm, 1),
                     fixed(band.low_hz, 1) + ' – ' + fixed(band.high_hz, 1),
                     band.listed_in_quote ? 'yes' : 'no', (band.flags || []).join(', ')];
      for (const cell of cells) row.appendChild(element('td', {}, String(cell)));
      body.appendChild(row);
    }
    result.hidden = false;
  }

  async function showChart(body) {
    const response = await post('/api/chart', body);
    if (!response.ok) return;
    const text = await response.text();
    const svg = new DOMParser().parseFromString(text, 'image/svg+xml').documentElement;
    if (svg.nodeName !== 'svg') return;
    const chart = document.getElementById('chart');
    chart.textContent = '';
    chart.appendChild(document.importNode(svg, true));
  }

  async function select(event) {
    event.preventDefault();
    let firstBad = null;
    for (const name of fields.keys()) {
      if (!fields.get(name).control.disabled && !check(name) && !firstBad) firstBad = name;
    }
    if (firstBad) {
      say('Please correct the marked value.', true);
      fields.get(firstBad).control.focus();
      return;
    }
    const button = document.getElementById('select');
    button.disabled = true;
    say('Selecting\u2026');
    clearResult();
    const body = jobBody();
    try {
      const response = await post('/api/select', body);
      const answer = await response.json();
      if (response.status === 200) {
        say('');
        showResult(answer);
        await showChart(body);
        document.getElementById('result-title').focus();
      } else if (answer.error === 'refused') {
        const text = answer.message || ('Allowed: ' + answer.allowed + '.');
        if (showMessage(answer.field, text)) fields.get(answer.field).control.focus();
        say(text, true);
      } else {
        say((answer.messages || []).map(m => m.text).join(' ') || answer.detail || answer.error, true);
      }
    } catch (error) {
      say('The selection service cannot be reached.', true);
    } finally {
      button.disabled = false;
    }
  }

  async function download() {
    const button = document.getElementById('download');
    button.disabled = true;
    try {
      const response = await post('/api/sheet', jobBody());
      if (!response.ok) { say('The selection sheet could not be made.', true); return; }
      const blob = await response.blob();
      const link = element('a', { href: URL.createObjectURL(blob), download: 'KORVASH Selection Sheet.pdf' });
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(link.href), 60000);
      say('The selection sheet was downloaded.');
    } finally {
      button.disabled = false;
    }
  }

  async function start() {
    const response = await fetch('/api/job-schema', { credentials: 'omit' });
    schema = await response.json();
    document.getElementById('version').textContent = 'Version ' + schema.version;
    sectionsBox.textContent = '';
    for (const section of schema.sections) {
      const fieldset = element('fieldset', { id: 's-' + section.name });
      fieldset.appendChild(element('legend', {}, section.title));
      const grid = element('div', { class: 'grid' });
      for (const entry of section.fields) buildField(entry, grid);
      fieldset.appendChild(grid);
      sectionsBox.appendChild(fieldset);
    }
    for (const [name, field] of fields) {
      field.control.addEventListener('input', () => { check(name); if (field.entry.units) for (const [other, f] of fields) if (f.entry.units_field === name) check(other); });
      field.control.addEventListener('change', () => { check(name); updateOpenFields(); if (field.entry.units) for (const [other, f] of fields) if (f.entry.units_field === name) check(other); });
    }
    // Fan speed or drive ratio: typing one empties the other, as the window
    // computes the other from it.
    fields.get('FanSpeed').control.addEventListener('input', () => { fields.get('Ratio').control.value = ''; showMessage('Ratio', ''); });
    fields.get('Ratio').control.addEventListener('input', () => { fields.get('FanSpeed').control.value = ''; showMessage('FanSpeed', ''); });
    document.getElementById('result-title').setAttribute('tabindex', '-1');
    updateOpenFields();
  }

  form.addEventListener('submit', select);
  document.getElementById('download').addEventListener('click', download);
  start().catch(() => say('The job form could not be loaded.', true));
})();
