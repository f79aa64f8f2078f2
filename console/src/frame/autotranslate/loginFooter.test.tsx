import { render } from '@testing-library/react';
import { LoginPage } from 'lumora-auth';
import { describe, expect, it } from 'vitest';

// The login screen is shown outside the translated console, so the glossary
// never sees it: its built-in footer has to be Chinese already.
describe('login footer', () => {
  it('is Chinese apart from the product name', () => {
    const { container } = render(
      <LoginPage appName="Lumora Monetization" brandGradient={['#9A7831', '#75602F']} onSubmit={async () => undefined} />,
    );
    const footer = [...container.querySelectorAll('p')].find((p) => p.textContent?.startsWith('©'));
    expect(footer?.textContent).toBe(`© ${new Date().getFullYear()} Lumora 版权所有`);
    expect(footer?.textContent?.match(/[A-Za-z]+/g)).toEqual(['Lumora']);
  });
});
