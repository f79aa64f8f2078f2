import { act, render, screen } from '@testing-library/react';
import i18next, { type i18n as I18n } from 'i18next';
import { useEffect, useState } from 'react';
import { I18nextProvider } from 'react-i18next';
import { beforeEach, describe, expect, it } from 'vitest';
import { AutoTranslate } from './AutoTranslate';

let i18n: I18n;

beforeEach(async () => {
  i18n = i18next.createInstance();
  await i18n.init({ lng: 'zh-CN', fallbackLng: 'zh-CN', supportedLngs: ['zh-CN', 'en-US'], resources: {} });
});

/** Lets the mutation observer and React settle. */
async function settle() {
  await act(async () => {
    await new Promise((resolve) => setTimeout(resolve, 0));
  });
}

async function switchTo(language: string) {
  await act(async () => {
    await i18n.changeLanguage(language);
  });
  await settle();
}

function mount(ui: React.ReactNode) {
  return render(
    <I18nextProvider i18n={i18n}>
      <AutoTranslate>{ui}</AutoTranslate>
    </I18nextProvider>,
  );
}

let setText: (text: string) => void = () => {};
let setTitle: (text: string) => void = () => {};

function Page({ initialText = 'Home', initialTitle = 'Audit trail' }: { initialText?: string; initialTitle?: string }) {
  const [text, updateText] = useState(initialText);
  const [title, updateTitle] = useState(initialTitle);
  useEffect(() => {
    setText = updateText;
    setTitle = updateTitle;
  }, []);
  return (
    <section>
      <h1 data-testid="text">{text}</h1>
      <button type="button" data-testid="titled" title={title} aria-label="Open API">
        x
      </button>
      <input data-testid="input" placeholder="Report name" />
      <p data-testid="scope">monetization:revenue:read</p>
      <p data-testid="copilot">AI Copilot</p>
      <div translate="no" data-testid="raw">
        <span>Settings</span>
        <span title="Home">id</span>
      </div>
      <textarea data-testid="area" defaultValue="Home" />
    </section>
  );
}

describe('AutoTranslate', () => {
  it('renders a display-contents wrapper and translates texts and attributes', async () => {
    const { container } = mount(<Page />);
    await settle();
    expect(container.firstElementChild).toHaveClass('contents');
    expect(screen.getByTestId('text')).toHaveTextContent('首页');
    expect(screen.getByTestId('titled')).toHaveAttribute('title', '操作记录');
    expect(screen.getByTestId('titled')).toHaveAttribute('aria-label', '接口与通知');
    expect(screen.getByTestId('input')).toHaveAttribute('placeholder', '报表名称');
    expect(screen.getByTestId('scope')).toHaveTextContent('monetization:revenue:read');
    expect(screen.getByTestId('copilot')).toHaveTextContent('AI 助手');
  });

  it('leaves translate="no" subtrees and textarea content alone', async () => {
    mount(<Page />);
    await settle();
    expect(screen.getByTestId('raw')).toHaveTextContent('Settings');
    expect(screen.getByTestId('raw').querySelector('[title]')).toHaveAttribute('title', 'Home');
    expect(screen.getByTestId('area')).toHaveValue('Home');
  });

  it('follows page changes and restores English on switching language', async () => {
    mount(<Page />);
    await settle();
    act(() => setText('Reports'));
    await settle();
    expect(screen.getByTestId('text')).toHaveTextContent('报表');

    await switchTo('en-US');
    expect(screen.getByTestId('text')).toHaveTextContent('Reports');
    expect(screen.getByTestId('titled')).toHaveAttribute('title', 'Audit trail');
    expect(screen.getByTestId('input')).toHaveAttribute('placeholder', 'Report name');
    // our own Chinese output was never taken as a source text
    expect(screen.getByTestId('copilot')).toHaveTextContent('AI Copilot');

    // while English is shown, page changes stay as the page wrote them
    act(() => setTitle('Alerts'));
    await settle();
    expect(screen.getByTestId('titled')).toHaveAttribute('title', 'Alerts');

    await switchTo('zh-CN');
    expect(screen.getByTestId('titled')).toHaveAttribute('title', '预警');
    expect(screen.getByTestId('text')).toHaveTextContent('报表');
  });

  it('translates nothing when started in English', async () => {
    await i18n.changeLanguage('en-US');
    mount(<Page />);
    await settle();
    expect(screen.getByTestId('text')).toHaveTextContent('Home');
    expect(screen.getByTestId('titled')).toHaveAttribute('title', 'Audit trail');
  });

  it('shows Chinese text the page puts into a translated node as it is', async () => {
    mount(<Page />);
    await settle();
    expect(screen.getByTestId('text')).toHaveTextContent('首页');
    act(() => setText('共 3 项 Rows'));
    await settle();
    expect(screen.getByTestId('text')).toHaveTextContent('共 3 项 行');
    act(() => setText('共 4 项 Rows'));
    await settle();
    expect(screen.getByTestId('text')).toHaveTextContent('共 4 项 行');
    await switchTo('en-US');
    expect(screen.getByTestId('text')).toHaveTextContent('共 4 项 Rows');
  });

  it('handles texts added after mount and nested wrappers without fighting', async () => {
    function Late() {
      const [shown, setShown] = useState(false);
      return (
        <div>
          <button type="button" onClick={() => setShown(true)}>
            Settings
          </button>
          {shown ? (
            <AutoTranslate>
              <span data-testid="late">Route target</span>
            </AutoTranslate>
          ) : null}
        </div>
      );
    }
    mount(<Late />);
    await settle();
    const button = screen.getByRole('button');
    expect(button).toHaveTextContent('授权设置');
    act(() => button.click());
    await settle();
    expect(screen.getByTestId('late')).toHaveTextContent('接收地址');
    await switchTo('en-US');
    expect(screen.getByTestId('late')).toHaveTextContent('Route target');
    expect(button).toHaveTextContent('Settings');
    await switchTo('zh-CN');
    expect(screen.getByTestId('late')).toHaveTextContent('接收地址');
  });
});
