// The selection page: builds the job form from /api/job-schema, tells a
// refused value beside its field as it is typed, runs /api/select and shows
// the result (warnings first, the selection's data, the chart and the band
// table); the sheet comes from /api/sheet for the job the shown result was
// made from. The job is kept in the page's address (after #, which never
// reaches the server), saved as a session file through /api/session and
// opened from one through /api/job.
'use strict';

(function () {
  const JSON_TYPE = 'application/json';
  const SESSION_TYPE = 'application/x-korvash-session';
  const MAX_SESSION_BYTES = 1024 * 1024;
  // The smallest text of the chart when it is enlarged, in CSS pixels.
  const LEGIBLE_PX = 11;

  const byId = (id) => document.getElementById(id);
  const form = byId('job');
  const sectionsBox = byId('sections');
  const statusBox = byId('status');
  const jobStatus = byId('job-status');
  const result = byId('result');
  const selectButton = byId('select');
  const downloadButton = byId('download');
  let schema = null;
  const fields = new Map(); // name -> {entry, control, message, hint, wrap}
  let shown = null;         // the JSON job the shown result was made from
  let current = false;      // the shown result is the form's job
  let busy = false;

  function element(tag, attributes, text) {
    const node = document.createElement(tag);
    for (const [key, value] of Object.entries(attributes || {})) node.setAttribute(key, value);
    if (text !== undefined) node.textContent = text;
    return node;
  }

  // Next to the button: what the selection said. A problem is brought into
  // view and takes the focus, so that it is seen and read out.
  function say(text, problem) {
    statusBox.textContent = '';
    if (text) statusBox.appendChild(element('p', problem ? { class: 'problem' } : {}, text));
    if (text && problem) {
      statusBox.scrollIntoView({ block: 'center' });
      statusBox.focus();
    }
  }

  function sayJob(text, problem) {
    jobStatus.textContent = '';
    if (text) jobStatus.appendChild(element('p', problem ? { class: 'problem' } : {}, text));
  }

  function unitOf(entry) {
    if (!entry.units_field) return null;
    const units = fields.get(entry.units_field);
    return units ? units.control.value : null;
  }

  // What refuses a value of the field in the unit chosen.
  function limitOf(entry) {
    const unit = unitOf(entry);
    if (unit && entry.limits && entry.limits[unit]) return entry.limits[unit];
    return entry.limit;
  }

  function isNumber(entry) { return entry.kind === 'whole' || entry.kind === 'decimal'; }

  function updateHint(name) {
    const field = fields.get(name);
    if (!field.hint) return;
    const entry = field.entry;
    let text = '';
    if (isNumber(entry) && limitOf(entry) && limitOf(entry).allowed) text = 'Allowed: ' + limitOf(entry).allowed + '.';
    if (entry.required_unless) {
      const other = fields.get(entry.required_unless);
      text += (text ? ' ' : '') + 'Required: this or ' + (other ? other.entry.label : entry.required_unless) + '.';
    }
    field.hint.textContent = text;
  }

  function buildField(entry, container) {
    const id = 'f-' + entry.name;
    const flag = entry.kind === 'flag';
    const wrap = element('div', { class: 'field' + (flag ? ' flag' : '') });
    const unitName = entry.unit || (entry.limit && entry.limit.unit);
    const unit = unitName && !entry.units_field ? ' (' + unitName + ')' : '';
    const label = element('label', { for: id }, entry.label + unit);
    if (entry.required) {
      label.appendChild(document.createTextNode(' '));
      label.appendChild(element('span', { class: 'star', 'aria-hidden': 'true' }, '*'));
    }
    let control;
    if (entry.kind === 'choice') {
      control = element('select', { id: id, name: entry.name });
      for (const value of entry.values) {
        const text = value.trim() === '' ? (entry.name === 'supply_hz' ? 'automatic (from the motor speed)' : '(none)') : value;
        control.appendChild(element('option', { value: value }, text));
      }
    } else if (flag) {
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
    }
    if (entry.required) control.setAttribute('aria-required', 'true');
    const described = [];
    const hint = isNumber(entry) || entry.required_unless ? element('p', { class: 'hint', id: 'h-' + entry.name }) : null;
    const help = entry.help ? element('p', { class: 'help', id: 'd-' + entry.name }, entry.help) : null;
    const message = element('p', { class: 'msg', id: 'm-' + entry.name, 'aria-live': 'polite' });
    if (hint) described.push(hint.id);
    if (help) described.push(help.id);
    described.push(message.id);
    control.setAttribute('aria-describedby', described.join(' '));
    if (flag) {
      wrap.appendChild(control);
      wrap.appendChild(label);
    } else {
      wrap.appendChild(label);
      wrap.appendChild(control);
    }
    if (hint) wrap.appendChild(hint);
    if (help) wrap.appendChild(help);
    wrap.appendChild(message);
    container.appendChild(wrap);
    fields.set(entry.name, { entry: entry, control: control, message: message, hint: hint, wrap: wrap });
  }

  function showMessage(name, text) {
    const field = fields.get(name);
    if (!field) return false;
    field.message.textContent = text || '';
    field.control.setAttribute('aria-invalid', text ? 'true' : 'false');
    return true;
  }

  function inRange(value, limit) {
    if (value === 0) return limit.floor ? limit.zero !== false : limit.lowest <= 0;
    const low = limit.floor || limit.lowest;
    return value >= low && value <= limit.highest;
  }

  // The rules a typed number meets before it is sent: digits only, one
  // period where the field takes decimals, within what the rules take in the
  // unit chosen. The service says the same in the same words.
  function check(name) {
    const field = fields.get(name);
    const entry = field.entry;
    if (!isNumber(entry) || field.control.disabled) return true;
    const text = field.control.value.trim();
    let problem = '';
    if (text !== '') {
      const limit = limitOf(entry);
      if (text.includes(',')) {
        problem = entry.label + ': use a period as the decimal marker, without digit grouping (120.5, 1000).';
      } else {
        const pattern = entry.kind === 'whole' ? /^\+?\d+$/ : /^\+?(\d+\.?\d*|\.\d+)$/;
        if (!pattern.test(text) || (limit && !inRange(Number(text), limit))) {
          problem = entry.label + ': please enter ' + (limit ? limit.allowed : 'a number') + '.';
        }
      }
    }
    showMessage(name, problem);
    return !problem;
  }

  function valueOf(name) {
    const field = fields.get(name);
    if (!field || field.control.disabled) return undefined;
    if (field.entry.kind === 'flag') return field.control.checked;
    const text = field.control.value;
    if (field.entry.kind === 'choice') return text === '' && field.entry.name === 'supply_hz' ? undefined : text;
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

  function jobObject() {
    const job = {};
    for (const name of fields.keys()) {
      const value = valueOf(name);
      if (value !== undefined) job[name] = value;
    }
    return job;
  }

  // The job in the page's address: the fields as the form holds them, and
  // "select" while the result shown is the job's, so that opening the
  // address again shows it again.
  function jobParams(job, select) {
    const params = new URLSearchParams();
    for (const [name, value] of Object.entries(job)) params.set(name, String(value));
    if (select) params.set('select', '1');
    return params.toString();
  }

  function updateAddress() {
    const params = jobParams(jobObject(), current);
    history.replaceState(null, '', location.pathname + (params ? '#' + params : ''));
  }

  function setValue(name, value) {
    const field = fields.get(name);
    if (!field) return;
    if (field.entry.kind === 'flag') {
      field.control.checked = value === true || value === 'true';
    } else {
      field.control.value = String(value);
    }
  }

  function resetForm() {
    for (const [name, field] of fields) {
      const entry = field.entry;
      if (entry.kind === 'flag') field.control.checked = false;
      else if (entry.default !== undefined) field.control.value = String(entry.default);
      else if (entry.kind === 'choice') field.control.value = entry.values[0];
      else field.control.value = '';
      showMessage(name, '');
    }
  }

  function fill(job) {
    resetForm();
    for (const [name, value] of Object.entries(job)) setValue(name, value);
    updateOpenFields();
    for (const name of fields.keys()) { updateHint(name); check(name); }
  }

  async function post(path, body, type) {
    return fetch(path, { method: 'POST', headers: { 'Content-Type': type || JSON_TYPE }, body: body, credentials: 'omit' });
  }

  function clearResult() {
    result.hidden = true;
    result.classList.remove('stale');
    byId('stale').hidden = true;
    byId('chart').textContent = '';
    shown = null;
    current = false;
  }

  // Any change after a result: the result no longer is the form's job.
  function markStale() {
    if (!shown || !current) return;
    current = false;
    result.classList.add('stale');
    byId('stale').hidden = false;
    downloadButton.disabled = true;
  }

  const SQUARED = { 'lb-in^2': 'lb-in²', 'kg-m^2': 'kg-m²' };

  // What the sheet's first two pages hold, in the units the customer typed.
  const SUMMARY = [
    ['Driveshaft', [['Model', 'PartNum'], ['Size', 'txtDSSize'], ['Tube outside diameter', 'txtTubeOD'],
                    ['Critical speed', 'CriticalSpeed', 'rpm'], ['Service factor', 'ServiceFactor'],
                    ['Calculated service factor', 'CalcSF']]],
    ['Torques, weight and inertia', [['Maximum torque', 'MaxTQ', 'TQUnits'], ['Peak torque', 'PeakTQ', 'TQUnits'],
                                     ['Weight', 'Weight', 'WeightUnits'], ['WR²', 'WR2', 'WR2Units']]],
    ['Lengths', [['Overall length', 'txtOVRLength'], ['Distance between shaft ends', 'DBSE'],
                 ['Spacer length', 'txtSpacerLength'], ['Tube length', 'txtTubeLength'],
                 ['Hub outside diameter', 'txtHubOD']]],
    ['Motor hub', [['Bore', 'txtMotorBore'], ['Keyway', 'txtMotorHubKW'], ['Part number', 'txtMotorHubPN']]],
    ['Gear drive hub', [['Bore', 'txtGearBore'], ['Keyway', 'txtGearHubKW'], ['Part number', 'txtGearHubPN']]],
    ['Flex discs and hardware', [['Flex disc', 'txtFlexDiscPN'], ['Flex disc thickness', 'txtFlexT'],
                                 ['Bolts', 'txtBoltSize'], ['Nuts', 'txtHexNutSize'], ['Washers', 'txtWasherSize'],
                                 ['Set screws', 'txtSetScrew'], ['Hardware kit', 'txtHWKitPN']]],
    ['Motor and fan', [['Motor power', 'MotorHP', 'PowerUnits'], ['Motor speed', 'MotorSpeed', 'rpm'],
                       ['Speed type', 'SpeedType'], ['Starts per day', 'NoOfStarts'], ['Fan blades', 'NoBlades'],
                       ['Fan speed', 'FanSpeed', 'rpm'], ['Blade pass frequency', 'BladePass', 'cpm'],
                       ['Number of driveshafts', 'txtQuantity']]],
  ];
  // The sheet's parts list: description, part number field, quantity per driveshaft.
  const PARTS = [
    ['Stainless motor hub', 'txtMotorHubPN', 1], ['Flex disc', 'txtFlexDiscPN', 2],
    ['Spacer tube assembly (composite hubs, tube, spacers)', 'txtSpacerTubePN', 1],
    ['Stainless gear drive hub', 'txtGearHubPN', 1], ['Hardware kit (bolts, nuts, washers, set screws)', 'txtHWKitPN', 1],
  ];

  // Hub part numbers need a bore; the sheet leaves them out without one.
  const NO_BORE = 'none: no bore given';

  function quoteValue(fieldsOfQuote, name, unit) {
    const value = fieldsOfQuote[name];
    if (value === undefined || value === '') return /HubPN$/.test(name) ? NO_BORE : 'not given';
    if (value === 'C.F.') return 'C.F. (contact factory)';
    if (!unit) return value;
    const unitText = fieldsOfQuote[unit] !== undefined ? fieldsOfQuote[unit] : unit;
    return value + ' ' + (SQUARED[unitText] || unitText);
  }

  function showSummary(quote) {
    const box = byId('summary');
    box.textContent = '';
    for (const [title, rows] of SUMMARY) {
      const section = element('section');
      section.appendChild(element('h4', {}, title));
      const list = element('dl');
      for (const [label, name, unit] of rows) {
        list.appendChild(element('dt', {}, label));
        list.appendChild(element('dd', { 'data-field': name }, quoteValue(quote, name, unit)));
      }
      section.appendChild(list);
      box.appendChild(section);
    }
    const parts = document.querySelector('#parts tbody');
    parts.textContent = '';
    PARTS.forEach(([description, name, quantity], i) => {
      const row = element('tr');
      row.appendChild(element('td', {}, String(i + 1)));
      row.appendChild(element('td', {}, description));
      row.appendChild(element('td', {}, quote[name] ? quote[name] : NO_BORE));
      row.appendChild(element('td', {}, String(quantity)));
      parts.appendChild(row);
    });
  }

  function showBands(answer) {
    const table = answer.analysis_text.band_table;
    const head = document.querySelector('#bands thead');
    const body = document.querySelector('#bands tbody');
    head.textContent = '';
    body.textContent = '';
    const words = (column) => column >= table.headers.length - 2;
    const headRow = element('tr');
    table.headers.forEach((header, c) => headRow.appendChild(element('th', { scope: 'col', class: words(c) ? 'words' : '' }, header)));
    head.appendChild(headRow);
    const bands = answer.analysis.bands || [];
    table.rows.forEach((cells, r) => {
      const flags = bands[r] ? bands[r].flags : [];
      const conflict = flags.includes('running-speed-conflict') || flags.includes('low-speed-conflict');
      const row = element('tr', conflict ? { class: 'conflict' } : {});
      cells.forEach((cell, c) => row.appendChild(element('td', { 'data-label': table.headers[c], class: words(c) ? 'words' : '' }, cell)));
      body.appendChild(row);
    });
    byId('bands').hidden = table.rows.length === 0;
    byId('bands-title').hidden = table.rows.length === 0;
    byId('bands-title').textContent = answer.analysis.supply_hz === null
      ? 'Lockout bands (motor rpm and fan rpm; +/- 10 % of each speed)'
      : 'Lockout bands (motor rpm, fan rpm and drive output Hz; +/- 10 % of each speed)';
  }

  function fillList(id, lines) {
    const list = byId(id);
    list.textContent = '';
    for (const line of lines) list.appendChild(element('li', {}, line));
  }

  function showResult(answer, body) {
    fillList('warnings', answer.analysis_text.warnings);
    byId('model').textContent = answer.model;
    // The print instruction is the desktop's; the page says its own next step.
    fillList('messages', answer.messages.filter((m) => m.kind !== 'print-hint').map((m) => m.title + ': ' + m.text));
    showSummary(answer.quote_fields);
    const notes = [];
    for (let i = 1; i <= 5; i++) {
      const note = answer.quote_fields['Note' + i];
      if (note) notes.push(note.replace(/^\s*\d+\.\s*/, ''));
    }
    fillList('notes', notes);
    fillList('analysis-summary', answer.analysis_text.summary);
    fillList('margins', answer.analysis_text.margins);
    byId('margins-title').hidden = answer.analysis_text.margins.length === 0;
    showBands(answer);
    shown = body;
    current = true;
    result.classList.remove('stale');
    byId('stale').hidden = true;
    downloadButton.disabled = false;
    result.hidden = false;
  }

  function svgOf(text) {
    const svg = new DOMParser().parseFromString(text, 'image/svg+xml').documentElement;
    if (svg.nodeName !== 'svg') return null;
    return svg;
  }

  async function showChart(body) {
    const chart = byId('chart');
    chart.textContent = '';
    byId('chart-figure').hidden = true;
    const response = await post('/api/chart', body);
    if (!response.ok) return;
    const svg = svgOf(await response.text());
    if (!svg) return;
    svg.setAttribute('aria-hidden', 'true');
    chart.appendChild(document.importNode(svg, true));
    byId('chart-figure').hidden = false;
  }

  // The chart drawn large enough that its smallest text is legible, in a
  // view that scrolls where the screen is narrower.
  function enlargeChart() {
    const svg = document.querySelector('#chart svg');
    if (!svg) return;
    const large = byId('chart-large');
    large.textContent = '';
    const copy = svg.cloneNode(true);
    const box = copy.viewBox.baseVal;
    let smallest = Infinity;
    for (const text of copy.querySelectorAll('text')) smallest = Math.min(smallest, Number(text.getAttribute('font-size')) || Infinity);
    if (!isFinite(smallest)) smallest = 7.5;
    const dialog = byId('chart-view');
    dialog.showModal();
    const width = Math.max(LEGIBLE_PX / smallest * box.width, large.clientWidth);
    copy.setAttribute('width', String(Math.ceil(width)));
    copy.setAttribute('height', String(Math.ceil(width * box.height / box.width)));
    large.appendChild(copy);
    large.focus();
  }

  function showRefusal(answer) {
    const text = answer.detail || answer.message || ('Allowed: ' + answer.allowed + '.');
    if (showMessage(answer.field, text)) {
      const control = fields.get(answer.field).control;
      control.scrollIntoView({ block: 'center' });
      control.focus();
      return text;
    }
    return text;
  }

  async function select(event) {
    if (event) event.preventDefault();
    if (busy) return;
    let firstBad = null;
    for (const name of fields.keys()) {
      if (!check(name) && !firstBad) firstBad = name;
    }
    if (firstBad) {
      const field = fields.get(firstBad);
      say('Please correct the marked value: ' + field.message.textContent, false);
      field.control.focus();
      return;
    }
    // The button keeps the focus while the selection runs: it only refuses
    // a second click.
    busy = true;
    selectButton.setAttribute('aria-disabled', 'true');
    say('Selecting\u2026');
    const body = JSON.stringify(jobObject());
    try {
      const response = await post('/api/select', body);
      const answer = await response.json();
      if (response.status === 200) {
        say('');
        showResult(answer, body);
        await showChart(body);
        updateAddress();
        result.scrollIntoView({ block: 'start' });
        byId('result-title').focus();
      } else if (answer.error === 'refused') {
        clearResult();
        updateAddress();
        const text = showRefusal(answer);
        statusBox.textContent = '';
        statusBox.appendChild(element('p', { class: 'problem' }, text));
      } else {
        clearResult();
        updateAddress();
        let text = answer.detail || answer.title;
        if (answer.error === 'incomplete') text += ' Fill in the fields marked *.';
        say(text, true);
      }
    } catch (error) {
      say('The selection service cannot be reached.', true);
    } finally {
      busy = false;
      selectButton.removeAttribute('aria-disabled');
    }
  }

  function save(blob, name) {
    const link = element('a', { href: URL.createObjectURL(blob), download: name });
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  }

  // The sheet of the job the result shown was made from, never the form's
  // later edits.
  async function download() {
    if (!shown || !current) return;
    downloadButton.disabled = true;
    try {
      const response = await post('/api/sheet', shown);
      if (!response.ok) { say('The selection sheet could not be made.', true); return; }
      save(await response.blob(), 'KORVASH Selection Sheet.pdf');
      say('The selection sheet was downloaded.');
    } catch (error) {
      say('The selection service cannot be reached.', true);
    } finally {
      downloadButton.disabled = !current;
    }
  }

  async function saveJob() {
    try {
      const response = await post('/api/session', JSON.stringify(jobObject()));
      if (response.status === 200) {
        save(await response.blob(), 'KORVASH Job.dsd');
        sayJob('The job was saved as "KORVASH Job.dsd". The supply frequency, minimum drive speed and "no lockout speed" are not in it: Copy Link keeps them.');
        return;
      }
      const answer = await response.json();
      if (answer.error === 'refused') sayJob('The job cannot be saved: ' + showRefusal(answer), true);
      else sayJob('The job cannot be saved: ' + (answer.detail || answer.title), true);
    } catch (error) {
      sayJob('The selection service cannot be reached.', true);
    }
  }

  async function openJob() {
    const input = byId('job-file');
    const file = input.files && input.files[0];
    if (!file) return;
    try {
      if (file.size > MAX_SESSION_BYTES) {
        sayJob('"' + file.name + '" is larger than a session file can be (1 MB).', true);
        return;
      }
      const response = await post('/api/job', await file.arrayBuffer(), SESSION_TYPE);
      const answer = await response.json();
      if (response.status !== 200) {
        sayJob('"' + file.name + '" cannot be opened: ' + (answer.detail || answer.title), true);
        return;
      }
      clearResult();
      fill(answer);
      updateAddress();
      sayJob('Opened "' + file.name + '". Select Driveshaft for its result.');
      selectButton.focus();
    } catch (error) {
      sayJob('The selection service cannot be reached.', true);
    } finally {
      input.value = '';
    }
  }

  async function copyLink() {
    const link = location.origin + location.pathname + '#' + jobParams(jobObject(), true);
    const box = byId('job-link');
    box.value = link;
    byId('link-box').hidden = false;
    try {
      await navigator.clipboard.writeText(link);
      sayJob('The link was copied. Opening it fills the form with this job and selects; nothing of it is sent until then.');
    } catch (error) {
      box.focus();
      box.select();
      sayJob('Copy the link below. Opening it fills the form with this job and selects.');
    }
  }

  function fromAddress() {
    const params = new URLSearchParams(location.hash.slice(1));
    const job = {};
    for (const [name, value] of params) if (fields.has(name)) job[name] = value;
    if (Object.keys(job).length === 0) return false;
    fill(job);
    return params.has('select');
  }

  function buildSection(name, title, entries, className) {
    const fieldset = element('fieldset', { id: 's-' + name, class: className || '' });
    fieldset.appendChild(element('legend', {}, title));
    const grid = element('div', { class: 'grid' });
    for (const entry of entries) buildField(entry, grid);
    fieldset.appendChild(grid);
    sectionsBox.appendChild(fieldset);
  }

  async function start() {
    const response = await fetch('/api/job-schema', { credentials: 'omit' });
    schema = await response.json();
    byId('version').textContent = 'Version ' + schema.version;
    sectionsBox.textContent = '';
    for (const section of schema.sections) buildSection(section.name, section.title, section.fields);
    buildSection('options', 'Options', (schema.options || []).concat(schema.analysis_options || []), 'options');
    resetForm();
    for (const [name, field] of fields) {
      const changed = () => {
        check(name);
        updateOpenFields();
        if (field.entry.units) {
          for (const [other, f] of fields) if (f.entry.units_field === name) { updateHint(other); check(other); }
        }
      };
      field.control.addEventListener('input', changed);
      field.control.addEventListener('change', changed);
    }
    // Fan speed or drive ratio: typing one empties the other, as the window
    // computes the other from it.
    fields.get('FanSpeed').control.addEventListener('input', () => { fields.get('Ratio').control.value = ''; showMessage('Ratio', ''); });
    fields.get('Ratio').control.addEventListener('input', () => { fields.get('FanSpeed').control.value = ''; showMessage('FanSpeed', ''); });
    form.addEventListener('input', () => { markStale(); updateAddress(); });
    form.addEventListener('change', () => { markStale(); updateAddress(); });
    updateOpenFields();
    for (const name of fields.keys()) updateHint(name);
    if (fromAddress()) await select();
  }

  form.addEventListener('submit', select);
  downloadButton.addEventListener('click', download);
  byId('save-job').addEventListener('click', saveJob);
  byId('open-job').addEventListener('click', () => byId('job-file').click());
  byId('job-file').addEventListener('change', openJob);
  byId('copy-link').addEventListener('click', copyLink);
  byId('enlarge').addEventListener('click', enlargeChart);
  byId('chart-close').addEventListener('click', () => byId('chart-view').close());
  start().catch(() => say('The job form could not be loaded.', true));
})();
