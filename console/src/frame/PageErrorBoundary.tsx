import { Button, Card, CardBody } from '@heroui/react';
import { Component, type ReactNode } from 'react';

/** The text shown for whatever a page threw. */
export function pageErrorMessage(error: unknown): string {
  if (error instanceof Error && error.message.trim()) return error.message;
  if (typeof error === 'string' && error.trim()) return error;
  return '页面出现未知错误';
}

export interface PageErrorBoundaryProps {
  children: ReactNode;
  /** Called when the page has failed, once per failure. */
  onError?: (error: unknown) => void;
  /** Called by "重试"; the boundary then shows its children again. */
  onRetry?: () => void;
}

interface State {
  error: unknown;
  failed: boolean;
}

/**
 * Keeps a page's failure inside the page area: a page that throws while
 * rendering, or whose code does not load, shows an error card with the message
 * and "重试" instead of taking the frame down. The frame keys it by page, so
 * going to another page starts afresh. (React itself logs the caught error.)
 */
export class PageErrorBoundary extends Component<PageErrorBoundaryProps, State> {
  override state: State = { error: null, failed: false };

  static getDerivedStateFromError(error: unknown): State {
    return { error, failed: true };
  }

  override componentDidCatch(error: unknown): void {
    this.props.onError?.(error);
  }

  private readonly retry = () => {
    this.props.onRetry?.();
    this.setState({ error: null, failed: false });
  };

  override render() {
    if (!this.state.failed) return this.props.children;
    return (
      <Card shadow="none" role="alert" data-testid="page-error" className="border border-danger-200 bg-danger-50">
        <CardBody className="flex flex-col items-start gap-2 p-4">
          <p className="text-small font-semibold text-danger-700">页面出错了</p>
          <p data-testid="page-error-message" className="break-all font-mono text-small text-danger-700">
            {pageErrorMessage(this.state.error)}
          </p>
          <Button size="sm" color="danger" variant="flat" onPress={this.retry}>
            重试
          </Button>
        </CardBody>
      </Card>
    );
  }
}
